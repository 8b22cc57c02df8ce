// The About window and the small interface classes.
#include "LVAboutControl.h"
#include "LVSmallControls.h"
#include "OVUITestSupport.h"

#include <OVCoreLib/COVLocalizedStrings.h>
#include <OVUI/OVOpener.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

// Checks the About window and two small controls through their public parts. The About window
// blocks the caller while it is up, so its test queues the clicks on a timer beforehand and looks
// at the recorded results once the call returns. The controls need no such loop: one is called
// directly, the other is rendered to an image.
TEST(About, ShowsItsTextsOpensThePageAndCloses)
{
    LVAboutControl about;
    EXPECT_EQ(about.softText()->text(), "Vozuvad Zidorazi");
    EXPECT_EQ(about.versionText()->text(), "Version 2.2.2");
    EXPECT_EQ(about.productText()->text(), QString::fromUtf8(OVLocalizedString("LV_M_CT_PRODUCT_COPYRIGHT")));
    EXPECT_FALSE(about.productText()->text().startsWith("LV_"));

    // The opener records each address instead of starting a browser. It refers to this local list,
    // so it is reset below before the test ends.
    QList<QUrl> opened;
    OVSetURLOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    bool closedByButton = false;
    // A zero timer fires only when an event loop turns, here the one that the blocking call below
    // runs.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(about.window()->isVisible());
        about.moreInfoButton()->click();
        ovtest::saveRendering(ovtest::renderWidget(about.window()), "AboutWindow");
        about.closeButton()->click();
        closedByButton = !about.window()->isVisible();
    });
    // If the close button fails to close the window, this fails the test after 20 seconds and
    // rejects the window, so the blocking call still returns.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the About window is still up";
        about.window()->reject();
    });
    guard.start(20000);
    about.showAboutWindowForModel();
    OVSetURLOpener({});
    EXPECT_TRUE(closedByButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), "https");
    EXPECT_EQ(opened[0], QUrl(QString::fromUtf8(OVLocalizedString("LV_M_CT_PRODUCT_URL"))));
}

TEST(SmallControls, NumberFormatterTakesAsciiDigitsOnly)
{
    struct Case {
        QString text;
        QValidator::State state;
    };
    // Empty text is acceptable, so a field can be cleared. The last two cases are Arabic-Indic
    // digits, which Unicode counts as digits and the formatter must still refuse.
    const Case cases[] = {
        {"", QValidator::Acceptable},          {"007", QValidator::Acceptable},
        {"12a", QValidator::Invalid},          {"-5", QValidator::Invalid},
        {" 1", QValidator::Invalid},           {QString::fromUtf8("٣"), QValidator::Invalid},
        {QString::fromUtf8("١٢"), QValidator::Invalid},
    };
    LVNumberFormatter formatter;
    for (const Case& c : cases) {
        // validate takes its text by reference, so it gets a copy; comparing that with the case
        // afterwards shows it rewrote nothing.
        QString text = c.text;
        int pos = 0;
        EXPECT_EQ(formatter.validate(text, pos), c.state) << c.text.toStdString();
        EXPECT_EQ(text, c.text);
    }
}

TEST(SmallControls, ComboBoxCellPaintsNothing)
{
    LVComboBoxCell combo;
    combo.addItem("Visible text");
    combo.resize(120, 24);
    // On a transparent ground, a pixel with any alpha was painted by the cell, and the loops stop
    // at the first one.
    const QImage image = ovtest::renderWidget(&combo, Qt::transparent);
    bool blank = true;
    for (int y = 0; y < image.height() && blank; ++y)
        for (int x = 0; x < image.width() && blank; ++x)
            blank = qAlpha(image.pixel(x, y)) == 0;
    EXPECT_TRUE(blank);
}
