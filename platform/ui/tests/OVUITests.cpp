/*
 * Exercises the OVUI toolkit from plain geometry up to queued alerts and file panels. Many tests
 * walk a table of inputs and expected results. The alert tests follow one rhythm: begin the alert,
 * run the pending events, click or type, then run them again before the completion's result is
 * checked. The manual clock, the recent documents list and the file panel runner outlast a single
 * test, so the tests that change them reset them at the end. The widgets need a QApplication to
 * exist first.
 */
#include <OVUI/OVUI.h>

#include "OVUITestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

TEST(OVUIGeometry, FlipsBetweenLowerLeftAndTopLeft)
{
    struct Case {
        COVRectEx ll;
        double height;
        QRectF tl;
    } cases[] = {
        {{0, 0, 10, 10}, 100, {0, 90, 10, 10}},     // bottom-left corner
        {{5, 90, 20, 10}, 100, {5, 0, 20, 10}},     // touching the top edge
        {{0, 5, 200, 35}, 131, {0, 91, 200, 35}},   // a list row
    };
    for (const Case& c : cases) {
        // Both directions use the same height. For the box touching the top edge, 100 - 90 - 10 =
        // 0, and the same sum turns 0 back into 90.
        EXPECT_EQ(OVFlipRect(c.ll, c.height), c.tl);
        EXPECT_EQ(OVUnflipRect(c.tl, c.height), c.ll);
    }
    // A point has no height to take off, so y 0 lands on 40, the lower edge itself.
    EXPECT_EQ(OVFlipPoint(COVPointEx(3, 0), 40), QPointF(3, 40));
    EXPECT_EQ(OVUnflipPoint(QPointF(3, 10), 40), COVPointEx(3, 30));
    // The lower and left edges belong to a rectangle and the right edge does not, so two boxes
    // side by side don't both claim a point on their shared edge.
    EXPECT_TRUE(OVPointInRect({0, 0}, {0, 0, 1, 1}));
    EXPECT_FALSE(OVPointInRect({1, 0}, {0, 0, 1, 1}));
}

TEST(OVUIGeometry, WidgetRectanglesHoldAnyNumberWithinAWidgetsRange)
{
    // The largest value OVWidgetRect lets through, 16777215. Position and size are held
    // separately, and even x plus width at that limit, 33554430, still fits an int.
    const int far = (1 << 24) - 1;
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        QRectF in;
        QRect out;
    } cases[] = {
        {{10.4, 20.6, 30.5, 40.2}, QRectF(10.4, 20.6, 30.5, 40.2).toRect()}, // as toRect rounds
        {{-3e9, 4e9, 50, 60}, {-far, far, 50, 60}},   // a caption far outside its picture
        {{1e300, 0, 1e300, 10}, {far, 0, far, 10}},
        {{nan, inf, -inf, nan}, {0, 0, 0, 0}},       // what is not a number at all is nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(OVWidgetRect(c.in), c.out) << c.in.x() << " " << c.in.y();
}

TEST(OVUIGeometry, BoxTopsAndScrollValuesFlipOnceBothWays)
{
    // A box's lower edge in a view 100 tall: its top in Qt coordinates.
    struct Top {
        double y, box, height, top;
    } tops[] = {
        {0, 20, 100, 80},   // on the lower edge
        {80, 20, 100, 0},   // touching the top
        {30, 0, 100, 70},   // a line: its baseline
        {-10, 20, 100, 90}, // below the view
    };
    // The first row works out as 100 - 0 - 20 = 80. A box of height 0 is simply a level: 100 - 30
    // = 70.
    for (const Top& t : tops)
        EXPECT_EQ(OVFlipTop(t.y, t.box, t.height), t.top) << t.y;

    // A document 1000 tall seen through 200: the bar's value 0 shows the top
    // (origin 800), the largest value 800 the bottom (origin 0).
    struct Scroll {
        int h, v;
        double document, viewport;
        COVPointEx origin;
    } scrolls[] = {
        {0, 0, 1000, 200, {0, 800}},
        {0, 800, 1000, 200, {0, 0}},
        {35, 300, 1000, 200, {35, 500}},
        {0, 0, 150, 200, {0, -50}}, // shorter than the viewport: pinned to the top
    };
    for (const Scroll& s : scrolls) {
        // Bar value 300 gives origin 1000 - 300 - 200 = 500, and the way back gives 1000 - 500 -
        // 200 = 300. The short document gives 150 - 0 - 200 = -50, so the origin may be negative.
        const COVPointEx o = OVScrollOriginFromValues(s.h, s.v, s.document, s.viewport);
        EXPECT_EQ(o.x, s.origin.x);
        EXPECT_EQ(o.y, s.origin.y) << s.v;
        EXPECT_EQ(OVScrollValuesForOrigin(o, s.document, s.viewport), QPoint(s.h, s.v));
    }
    // Fractional origins land on whole pixels.
    EXPECT_EQ(OVScrollValuesForOrigin(COVPointEx(2.6, 499.6), 1000, 200), QPoint(3, 300));
}

TEST(OVUIFont, OldFamiliesMapToInstalledOnesAtPixelSize)
{
    const QFont neue = OVFont("Helvetica Neue", 15);
    EXPECT_EQ(neue.pixelSize(), 15);
    // QFontInfo names the family that was really matched, not the one asked for. The check
    // therefore depends on Liberation Sans being installed and on no real Helvetica Neue taking
    // its place.
    EXPECT_EQ(QFontInfo(neue).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(OVFont("Helvetica", 12)).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(OVSystemFont(12)).family(), "DejaVu Sans");
    EXPECT_EQ(OVFont("Helvetica", 0.2).pixelSize(), 1);
    // The invalid colour is fine here, since measuring looks at the font alone.
    const OVTextAttributes attrs{OVFont("Helvetica Neue", 15), QColor()};
    const QSizeF one = OVSizeWithAttributes("W", attrs);
    EXPECT_GT(one.width(), 0);
    EXPECT_NEAR(OVSizeWithAttributes("WW", attrs).width(), 2 * one.width(), 0.01);
}

TEST(OVDragResourceData, AcceptsOnlyOurObjectWithItsType)
{
    int a = 0, b = 0;
    OVDragResourceData ours(OVDragTypeVideo, {{&a, "id-a"}, {&b, "id-b"}});
    // The result must be the very object that was passed in, so pointers are compared rather than
    // contents.
    EXPECT_EQ(OVDragResourceData::fromMimeData(&ours), &ours);
    EXPECT_EQ(OVDragResourceData::fromMimeData(&ours, OVDragTypeVideo), &ours);
    EXPECT_EQ(OVDragResourceData::fromMimeData(&ours, OVDragTypeAudio), nullptr);
    EXPECT_EQ(ours.formats(), QStringList{"DragAppSourceForVideo"});
    EXPECT_TRUE(ours.hasFormat("DragAppSourceForVideo"));
    EXPECT_FALSE(ours.hasFormat("text/uri-list"));
    EXPECT_EQ(ours.resourceIds(), (QStringList{"id-a", "id-b"}));
    // The bytes offered to the platform never carry an address.
    const QByteArray bytes = ours.data("DragAppSourceForVideo");
    // The address is looked for both as hexadecimal and as decimal text, the two ways it could
    // have been printed into the bytes.
    EXPECT_FALSE(bytes.contains(QByteArray::number(quintptr(&a), 16)));
    EXPECT_FALSE(bytes.contains(QByteArray::number(quintptr(&a))));

    // A drop from outside with the same type name and pointer-like bytes is refused.
    QMimeData foreign;
    const quintptr address = quintptr(&a);
    foreign.setData("DragAppSourceForVideo", QByteArray(reinterpret_cast<const char*>(&address), sizeof address));
    EXPECT_EQ(OVDragResourceData::fromMimeData(&foreign), nullptr);
    EXPECT_EQ(OVDragResourceData::fromMimeData(nullptr), nullptr);

    for (const char* t : {OVDragTypeVideo, OVDragTypeAudio, OVDragTypeEffects})
        EXPECT_TRUE(OVDragResourceData::isKnownDragType(t));
    // This is the common beginning of a real type name, so matching by prefix would wrongly let it
    // through.
    EXPECT_FALSE(OVDragResourceData::isKnownDragType("DragAppSource"));
}

TEST(OVDragResourceData, DropNeedsEveryResourceStillInTheLibrary)
{
    int a = 0, b = 0;
    OVDragResourceData data(OVDragTypeAudio, {{&a, "a"}, {&b, "b"}});
    QStringList library{"a", "b"};
    // library is captured by reference, so the removal below is seen the next time the same
    // predicate is called.
    auto known = [&](const OVDraggedResource& r) { return library.contains(r.resourceId); };
    EXPECT_EQ(OVDragResourceData::acceptable(&data, OVDragTypeAudio, known), &data);
    EXPECT_EQ(OVDragResourceData::acceptable(&data, OVDragTypeVideo, known), nullptr);
    library.removeAll("b"); // deleted from the library while it was dragged
    // One unknown resource refuses the whole drop; "a" is still in the library, yet it is not
    // accepted alone.
    EXPECT_EQ(OVDragResourceData::acceptable(&data, OVDragTypeAudio, known), nullptr);
    // With no predicate nothing can be confirmed, so the answer is a refusal.
    EXPECT_EQ(OVDragResourceData::acceptable(&data, OVDragTypeAudio, {}), nullptr);
    // Asking whether every item is known would be true of an empty list, so an empty drag has to
    // be refused in its own right.
    OVDragResourceData empty(OVDragTypeAudio, {});
    EXPECT_EQ(OVDragResourceData::acceptable(&empty, OVDragTypeAudio, known), nullptr);
    EXPECT_EQ(OVBeginResourceDrag(nullptr, OVDragTypeAudio, {{&a, "a"}}), Qt::IgnoreAction);
}

TEST(OVDragResourceData, ReorderFormIsComparedOnlyAndNeverAResourceDrop)
{
    int strip = 0, other = 0;
    std::unique_ptr<OVDragResourceData> data(OVDragResourceData::createReorder(OVDragTypeSceneItem, &strip));
    EXPECT_TRUE(data->isReorder());
    // The identity is an address to compare with, not an object to use: here it points at a plain
    // int.
    EXPECT_EQ(data->reorderIdentity(), &strip);
    EXPECT_NE(data->reorderIdentity(), &other);
    // The odd spelling is part of the type name that the drag offers, so it has to match letter
    // for letter.
    EXPECT_EQ(data->formats(), QStringList{"DragSeceneItem_Type"});
    EXPECT_EQ(OVDragResourceData::reorderFromMimeData(data.get(), OVDragTypeSceneItem), data.get());
    EXPECT_EQ(OVDragResourceData::reorderFromMimeData(data.get(), OVDragTypeTimelineVideo), nullptr);
    // The predicate agrees to everything, so the refusal can come only from the data being a
    // reorder.
    EXPECT_EQ(OVDragResourceData::acceptable(data.get(), OVDragTypeSceneItem, [](const OVDraggedResource&) { return true; }),
              nullptr);
    EXPECT_FALSE(data->data("DragSeceneItem_Type").contains(QByteArray::number(quintptr(&strip))));

    // A resource drag is not a reorder, and bytes from outside under the same name are refused.
    OVDragResourceData resources(OVDragTypeVideo, {{&other, "x"}});
    EXPECT_EQ(OVDragResourceData::reorderFromMimeData(&resources, OVDragTypeVideo), nullptr);
    QMimeData foreign;
    const quintptr address = quintptr(&strip);
    foreign.setData("DragVideo", QByteArray(reinterpret_cast<const char*>(&address), sizeof address));
    EXPECT_EQ(OVDragResourceData::reorderFromMimeData(&foreign, OVDragTypeTimelineVideo), nullptr);
    EXPECT_EQ(OVBeginReorderDrag(nullptr, OVDragTypeTimelineVideo, &strip), Qt::IgnoreAction);
}

TEST(OVMainThread, QueuedCallsRunLaterAndDieWithTheirContext)
{
    std::vector<int> order;
    // The call is queued even though this already is the main thread. That is why 2 is recorded
    // after the 1 pushed further down.
    OVPerformOnMainThread([&] { order.push_back(2); });
    auto* context = new QObject;
    OVPerformOnMainThread(context, [&] { order.push_back(99); });
    // The context goes before any event is run, so its queued call is dropped and 99 must not
    // appear.
    delete context;
    order.push_back(1);
    ovtest::processEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    // From a worker: the call lands on the main thread; the waiting form blocks until then.
    Qt::HANDLE ranOn = nullptr;
    bool waited = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        OVPerformOnMainThreadAndWait([&] { ranOn = QThread::currentThreadId(); });
        // Read on the worker straight after the call returns: ranOn is set by then only if the
        // call really waited for the main thread.
        waited = ranOn != nullptr;
    }));
    worker->start();
    // The main thread has to keep handling events here. The worker is blocked until its call has
    // run on this thread, so going straight to wait() would leave both waiting for each other.
    while (!worker->isFinished()) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    worker->wait();
    EXPECT_TRUE(waited);
    EXPECT_EQ(ranOn, QThread::currentThreadId());
    EXPECT_TRUE(OVIsMainThread());
}

namespace {
// Counts the calls it gets and keeps the last sender. hit is an ordinary member function without
// Q_OBJECT, so the action has to work from the member pointer, not from a slot looked up by name.
struct Receiver : QObject {
    int count = 0;
    QObject* lastSender = nullptr;
    void hit(QObject* sender)
    {
        ++count;
        lastSender = sender;
    }
};
} // namespace

TEST(OVTargetAction, DestroyedTargetReceivesNothing)
{
    auto* target = new Receiver;
    QObject sender;
    OVAction action = OVMakeAction(target, &Receiver::hit);
    EXPECT_TRUE(OVSendAction(action, &sender));
    EXPECT_EQ(target->count, 1);
    EXPECT_EQ(target->lastSender, &sender);
    delete target;
    // Called directly rather than through OVSendAction, so the action itself has to notice that
    // its target has gone.
    action(&sender); // must not touch the freed target
    EXPECT_FALSE(OVSendAction(OVAction(), &sender));
    // nullptr has no type to deduce the receiver from, so it is named. The action made from it
    // tests as false, like an empty one.
    EXPECT_FALSE(OVMakeAction<Receiver>(nullptr, &Receiver::hit));
}

TEST(OVUIEvents, KeysReadAsTheOldCharactersAndFlags)
{
    // Each row pairs what Qt reports with what the old-style readers must return. Control reads as
    // the command flag and Meta as the control flag. Ctrl+X arrives as text 0x18, while the
    // reading that ignores modifiers gives a small 'x', even with Shift held. Return and the
    // keypad's Enter have the same text but read as 13 and 3, and Backspace's "\b" becomes 127.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString text;
        char32_t character;
        char32_t ignoring;
        unsigned flags;
        bool isDelete;
    } cases[] = {
        {Qt::Key_Return, {}, "\r", 13, 13, 0, false},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", 3, 3, OVNumericPadKeyMask, false},
        {Qt::Key_Up, {}, "", 0xF700, 0xF700, 0, false},
        {Qt::Key_Down, {}, "", 0xF701, 0xF701, 0, false},
        {Qt::Key_Backspace, {}, "\b", 127, 127, 0, true},
        {Qt::Key_Delete, {}, "", 0xF728, 0xF728, 0, true},
        {Qt::Key_X, Qt::ControlModifier, QString(QChar(0x18)), 0x18, 'x', OVCommandKeyMask, false},
        {Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(0x18)), 0x18, 'x',
         OVCommandKeyMask | OVShiftKeyMask, false},
        {Qt::Key_X, Qt::MetaModifier, "x", 'x', 'x', OVControlKeyMask, false},
        {Qt::Key_A, Qt::AltModifier, "a", 'a', 'a', OVAlternateKeyMask, false},
    };
    for (const Case& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.text);
        EXPECT_EQ(OVKeyCharacter(&e), c.character) << c.key;
        EXPECT_EQ(OVKeyCharacterIgnoringModifiers(&e), c.ignoring) << c.key;
        EXPECT_EQ(OVModifierFlags(&e), c.flags) << c.key;
        EXPECT_EQ(OVIsDeleteKey(&e), c.isDelete) << c.key;
    }
    QKeyEvent cmdX(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier, 0, 0, 0, "x");
    EXPECT_TRUE(OVIsCommandOnly(&cmdX));
    // Qt's modifiers have no value for Caps Lock, so this flag can come only from the native
    // modifiers, the 0x2 here.
    QKeyEvent capsCmdX(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier, 0, 0, 0x2, "X");
    EXPECT_EQ(OVModifierFlags(&capsCmdX), OVCommandKeyMask | OVAlphaShiftKeyMask);
    // The extra flag is enough to make the answer false, although command is the one modifier Qt
    // itself reports.
    EXPECT_FALSE(OVIsCommandOnly(&capsCmdX));

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, {});
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                    Qt::LeftButton, {});
    // The count follows the event type: a press reads as 1 and a double-click event as 2.
    EXPECT_EQ(OVClickCount(&press), 1);
    EXPECT_EQ(OVClickCount(&dbl), 2);
}

TEST(OVUIEvents, KeyEquivalentsBecomeCtrlShortcuts)
{
    EXPECT_EQ(OVKeyEquivalent("s"), QKeySequence(Qt::CTRL | Qt::Key_S));
    // A capital letter stands for Shift, so "s" and "S" are two different shortcuts.
    EXPECT_EQ(OVKeyEquivalent("S"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(OVKeyEquivalent(","), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // A mask that is passed in takes the default's place, so the command key has to be named along
    // with the extra one.
    EXPECT_EQ(OVKeyEquivalent("n", OVCommandKeyMask | OVAlternateKeyMask), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
    // 0x7F is the character that Backspace reads as in the key test above, so the two mappings
    // agree.
    EXPECT_EQ(OVKeyEquivalent(QString(QChar(0x7F))), QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    EXPECT_TRUE(OVKeyEquivalent("").isEmpty());
}

TEST(OVUIEvents, EditActionsGoToTheFocusWidgetOfTheWindow)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* sender = new QPushButton("x");
    auto* field = new QLineEdit("hello");
    layout->addWidget(sender);
    layout->addWidget(field);
    window.show();
    field->setFocus();
    ovtest::processEvents();
    // A window remembers its focus widget even while it is not the active window. The later checks
    // mean nothing without it, so the test stops here if it is wrong.
    ASSERT_EQ(window.focusWidget(), field);
    // The button only tells which window is meant; the action lands on the field that has the
    // focus.
    EXPECT_TRUE(OVSendActionToFirstResponder(sender, "selectAll"));
    EXPECT_EQ(field->selectedText(), "hello");
    // deleteLater is a real slot of every QObject, so looking the name up would find it and delete
    // the field. Only known edit actions may pass.
    EXPECT_FALSE(OVSendActionToFirstResponder(sender, "deleteLater")); // not an edit action
    EXPECT_FALSE(OVSendActionToFirstResponder(sender, nullptr));
}

TEST(OVClock, ManualTimersFireInTimeOrderOnlyWhenAdvanced)
{
    // From here the clock stands still until advanceMs moves it. Times are noted relative to
    // start, so its actual value does not matter.
    OVClock::setManual(true);
    const qint64 start = OVClock::nowMs();
    std::vector<std::pair<char, qint64>> fired;
    OVTimer once, repeat;
    auto* doomed = new OVTimer;
    once.setCallback([&] { fired.push_back({'o', OVClock::nowMs() - start}); });
    repeat.setCallback([&] {
        fired.push_back({'r', OVClock::nowMs() - start});
        // Stops the repeating timer from inside its own callback; otherwise it would go on firing
        // up to the end of the advance.
        if (OVClock::nowMs() - start >= 300)
            repeat.stop();
    });
    doomed->setCallback([&] {
        fired.push_back({'d', OVClock::nowMs() - start});
        delete doomed; // deleting itself from its own callback is allowed
    });
    once.start(250, false);
    repeat.start(100, true);
    doomed->start(150, false);
    EXPECT_TRUE(once.isActive());
    // One millisecond short of the earliest timer, so nothing may fire yet.
    OVClock::advanceMs(99);
    EXPECT_TRUE(fired.empty());
    // One jump from 99 to 1099 passes several due times. Each callback must see its own due time
    // as now, not 1099, and the timers take turns: repeat at 100, doomed at 150, repeat at 200,
    // once at 250, repeat at 300.
    OVClock::advanceMs(1000);
    const std::vector<std::pair<char, qint64>> expected{{'r', 100}, {'d', 150}, {'r', 200}, {'o', 250}, {'r', 300}};
    EXPECT_EQ(fired, expected);
    EXPECT_FALSE(once.isActive());
    EXPECT_FALSE(repeat.isActive());
    EXPECT_EQ(OVClock::nowMs() - start, 1099);
    // Back to real time, so timers in later tests run by themselves again.
    OVClock::setManual(false);
}

TEST(OVSheet, AlertSheetIsWindowModalPlainTextAndReportsTheButton)
{
    QWidget window;
    window.show();
    // No button has this index, so a completion that never ran can be told from one that reported
    // a button.
    int chosen = -5;
    QMessageBox* box = OVBeginAlertSheet(&window, "Warning", "<b>a.lvk</b> %@", {"OK", "Cancel"},
                                         [&](int index) { chosen = index; });
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), "<b>a.lvk</b> %@");
    ASSERT_EQ(box->buttons().size(), 2);
    QAbstractButton* cancel = nullptr;
    // The button is looked up by its text because a message box may arrange its buttons in another
    // order than they were given.
    for (QAbstractButton* b : box->buttons())
        if (b->text() == "Cancel")
            cancel = b;
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ovtest::processEvents();
    // The index counts places in the list passed in, where Cancel is 1, and not places on the
    // screen.
    EXPECT_EQ(chosen, 1);
}

namespace {
// Finds a button by its exact text, so a shortcut mark added to the title would make it miss.
// Returns null when there is none, which callers check before clicking.
QAbstractButton* buttonTitled(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}
} // namespace

TEST(OVSheet, EscapeChoosesTheEscapeButton)
{
    QWidget window;
    window.show();
    // An escapeIndex of -1 leaves the choice to the sheet: it takes the button titled Cancel, or
    // the only button if there is just one. An index that is given decides by itself, as in the
    // row without a Cancel button.
    struct Case {
        QStringList buttons;
        int escapeIndex;
        int expected;
    };
    const Case cases[] = {
        {{"Save", "Don't Save", "Cancel"}, 2, 2},
        {{"Save", "Don't Save", "Cancel"}, -1, 2},
        {{"A", "B", "C"}, 1, 1},
        {{"OK", "Cancel"}, -1, 1},
        {{"OK"}, -1, 0},
    };
    for (const Case& c : cases) {
        int chosen = -5;
        QMessageBox* box = OVBeginAlertSheet(&window, "Warning", "text", c.buttons,
                                             [&](int index) { chosen = index; }, c.escapeIndex);
        ASSERT_NE(box, nullptr);
        // The alert has to be answered within its own pass. Alerts over one window queue up, so
        // one left open would hold back the next case.
        ovtest::keyPress(box, Qt::Key_Escape);
        ovtest::processEvents();
        EXPECT_EQ(chosen, c.expected) << c.buttons.join(",").toStdString() << " " << c.escapeIndex;
    }
}

TEST(OVSheet, AlertFocusRingStandsFromTheFaceAndTheAlert)
{
    // button is the face the ring is drawn on and window is the alert around it. The highlight is
    // expected only where it stands out from both; otherwise the button's text colour takes over.
    // In the last row the blue reads well on the white face but not against the dark alert, so
    // black is expected.
    struct Case {
        const char* what;
        QColor button, window, highlight, buttonText, expected;
    };
    const QColor face(0xEF, 0xEF, 0xEF), dark(0x35, 0x35, 0x35), paleBlue(120, 190, 255);
    const Case cases[] = {
        {"a dark highlight on a light face", face, face, QColor(0x1E, 0x5A, 0x88), Qt::black, QColor(0x1E, 0x5A, 0x88)},
        {"a pale highlight on a light face", face, face, paleBlue, Qt::black, Qt::black},
        {"a pale highlight on a dark face", dark, QColor(0x2A, 0x2A, 0x2A), paleBlue, Qt::white, paleBlue},
        {"a dark highlight on a dark face", dark, dark, QColor(0x22, 0x64, 0x8D), Qt::white, Qt::white},
        {"a face that reads, an alert that does not", Qt::white, QColor(0x30, 0x30, 0x30), QColor(0x1E, 0x5A, 0x88),
         Qt::black, Qt::black},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh palette, so no colour is carried over from the row before.
        QPalette palette;
        palette.setColor(QPalette::Button, c.button);
        palette.setColor(QPalette::Window, c.window);
        palette.setColor(QPalette::Highlight, c.highlight);
        palette.setColor(QPalette::ButtonText, c.buttonText);
        EXPECT_EQ(OVAlertFocusColour(palette), c.expected) << c.what;
    }
}

TEST(OVSheet, FocusedAlertButtonDrawsTheRingAlongItsEdge)
{
    QWidget window;
    window.show();
    int chosen = -5;
    QMessageBox* box = OVBeginAlertSheet(&window, "Warning", "text", {"OK", "Cancel"}, [&](int index) { chosen = index; });
    ASSERT_NE(box, nullptr);
    ovtest::processEvents();
    QAbstractButton* ok = buttonTitled(box, "OK");
    QAbstractButton* cancel = buttonTitled(box, "Cancel");
    ASSERT_TRUE(ok && cancel);
    box->activateWindow();
    // activateWindow only asks the window system, which may answer late or not at all. This makes
    // Qt treat the box as active now, and hasFocus() is true only in the active window.
    QApplication::setActiveWindow(box);
    // The button's rectangle in the box's coordinates. Both pictures are taken from this same
    // area, so their pixels can be compared one to one.
    const QRect area(ok->mapTo(box, QPoint(0, 0)), ok->size());
    ok->setFocus(Qt::TabFocusReason);
    ovtest::processEvents();
    ASSERT_TRUE(ok->hasFocus());
    const QImage focused = box->grab(area).toImage();
    // Moving the focus to the other button, rather than clearing it, leaves the box active, so the
    // focus is what changes between the two pictures.
    cancel->setFocus(Qt::TabFocusReason);
    ovtest::processEvents();
    const QImage unfocused = box->grab(area).toImage();
    const QColor ring = OVAlertFocusColour(ok->palette());
    const int w = area.width(), h = area.height();
    // Both pixels of the ring inside the frame on each side, midway along it.
    for (const QPoint p : {QPoint(w / 2, 1), QPoint(w / 2, 2), QPoint(w / 2, h - 3), QPoint(w / 2, h - 2),
                           QPoint(1, h / 2), QPoint(2, h / 2), QPoint(w - 3, h / 2), QPoint(w - 2, h / 2)}) {
        // Offsets 1 and 2 from the top match h - 2 and h - 3 from the bottom, as the last row is h
        // - 1. The outermost row is left to the frame.
        EXPECT_EQ(QColor(focused.pixel(p)), ring) << p.x() << "," << p.y();
        // Without this check a ring colour equal to the button's usual edge would pass even if no
        // ring were drawn.
        EXPECT_NE(QColor(unfocused.pixel(p)), ring) << p.x() << "," << p.y();
    }
    // Return presses the focused button, not the default one.
    ovtest::keyPress(cancel, Qt::Key_Return);
    ovtest::processEvents();
    EXPECT_EQ(chosen, 1);
}

// Two window-modal alerts over one window block each other, and neither takes
// a key: alerts over a window and its sheets show one at a time, each with
// the keyboard on its default button, and Return answers each in turn.
TEST(OVSheet, AlertsOverOneWindowShowOneAtATime)
{
    QWidget window;
    window.show();
    auto* sheet = new QDialog(&window);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    QWidget other;
    other.show();
    QStringList answered;
    // Returns a guarded pointer because the box can be deleted once it is answered. text is copied
    // into the completion, which runs after this lambda has returned, while answered outlives the
    // boxes.
    const auto begin = [&](QWidget* over, const QString& text) {
        return QPointer<QMessageBox>(
            OVBeginAlertSheet(over, "Warning", text, {"OK"}, [&answered, text](int) { answered << text; }));
    };
    const QPointer<QMessageBox> first = begin(&window, "first");
    const QPointer<QMessageBox> second = begin(&window, "second");
    // Although begun over the sheet, this alert shares the queue of the window beneath it and
    // waits behind the two alerts there.
    const QPointer<QMessageBox> onSheet = begin(sheet, "on the sheet");
    // A separate window has its own turn, so this one shows at once and stays up through the loop
    // below.
    const QPointer<QMessageBox> elsewhere = begin(&other, "elsewhere");
    ovtest::processEvents();
    const auto shown = [&] {
        QStringList texts;
        for (const QPointer<QMessageBox>& box : {first, second, onSheet, elsewhere})
            if (box && box->isVisible())
                texts << box->text();
        return texts;
    };
    EXPECT_EQ(shown(), QStringList({"first", "elsewhere"}));
    EXPECT_TRUE(OVAlertPending(second));
    EXPECT_TRUE(OVAlertPending(onSheet));
    for (const char* next : {"first", "second", "on the sheet"}) {
        SCOPED_TRACE(next);
        // Checked before each answer: one alert of the queue is up, in the order they were begun,
        // and answering it brings up the next.
        ASSERT_EQ(shown(), QStringList({next, "elsewhere"}));
        // next is a plain character pointer. Comparing it with a QString compares the text, not
        // the address.
        QMessageBox* box = next == QString("first") ? first.data() : next == QString("second") ? second.data()
                                                                                               : onSheet.data();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->focusWidget(), box->defaultButton());
        ovtest::keyPress(box->focusWidget(), Qt::Key_Return);
        ovtest::processEvents();
        EXPECT_FALSE(OVAlertPending(box));
    }
    EXPECT_EQ(answered, QStringList({"first", "second", "on the sheet"}));
    EXPECT_EQ(shown(), QStringList({"elsewhere"}));

    // An alert that goes with its sheet is answered as Escape answers it,
    // and the next one shows.
    auto* sheet2 = new QDialog(&window);
    // This sheet has no modality set. Being a child of the window is enough for its alert to take
    // that window's turn and keep "after" waiting.
    sheet2->show();
    const QPointer<QMessageBox> gone = begin(sheet2, "gone");
    const QPointer<QMessageBox> after = begin(&window, "after");
    ovtest::processEvents();
    EXPECT_FALSE(after->isVisible());
    delete sheet2;
    ovtest::processEvents();
    EXPECT_TRUE(gone.isNull());
    ASSERT_FALSE(after.isNull());
    EXPECT_TRUE(after->isVisible());
    after->defaultButton()->click();
    elsewhere->defaultButton()->click();
    ovtest::processEvents();
    // Skips the three answers already checked above. "gone" comes first because deleting its sheet
    // ran its completion.
    EXPECT_EQ(answered.mid(3), QStringList({"gone", "after", "elsewhere"}));
}

namespace {

// Finds an alert on screen by its text, for tests that hold no pointer to it. A dialog is a
// top-level widget even when it has a parent, and the visibility check leaves out alerts that are
// still waiting for their turn.
QMessageBox* shownAlert(const QString& text)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text() == text)
            return box;
    return nullptr;
}

} // namespace

// An alert begun over a sheet while another alert is up over its window
// waits; when the sheet goes first (closed or deleted) the waiting alert is
// answered as its escape button answers it: its completion runs, nothing
// stays waiting, and it never shows over a window that is gone.
TEST(OVSheet, AnAlertWaitingOverASheetThatGoesIsAnsweredAsEscape)
{
    QWidget window;
    window.show();
    // Three ways for a sheet to go. Rejecting and closing end it through the dialog, while
    // deleting destroys it with no result, and the waiting alert has to be answered in each case.
    const std::function<void(QDialog*)> ends[] = {[](QDialog* sheet) { sheet->reject(); },
                                                  [](QDialog* sheet) { sheet->close(); },
                                                  [](QDialog* sheet) { delete sheet; }};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* sheet = new QDialog(&window);
        OVBeginSheet(sheet);
        ovtest::processEvents();
        int first = -5, waiting = -5;
        const QPointer<QMessageBox> up =
            OVBeginAlertSheet(&window, "Warning", "up", {"OK"}, [&](int index) { first = index; });
        // The wizard's question: Cancel is its escape button, Replace runs.
        const QPointer<QMessageBox> question = OVBeginAlertSheet(
            sheet, "Warning", "Replace the folder?", {"Cancel", "Replace"}, [&](int index) { waiting = index; }, 0);
        ovtest::processEvents();
        ASSERT_TRUE(up && up->isVisible());
        ASSERT_TRUE(question);
        // The box exists already but is held back, since the first alert over the window is still
        // up.
        EXPECT_FALSE(question->isVisible());
        EXPECT_TRUE(OVAlertPending(question));
        ends[i](sheet);
        ovtest::processEvents();
        // 0 is the place of Cancel in the list and also the escape index that was passed, so
        // Replace was not chosen.
        EXPECT_EQ(waiting, 0) << "the waiting alert's completion did not run with Cancel";
        EXPECT_FALSE(OVAlertPending(question));
        EXPECT_TRUE(question.isNull());
        // The alert over the window itself stays up and unanswered when the sheet goes.
        EXPECT_EQ(first, -5);
        up->defaultButton()->click();
        ovtest::processEvents();
        EXPECT_EQ(first, 0);
        // Answering the first alert frees the turn, and the question, already dealt with, must not
        // come up then.
        EXPECT_EQ(shownAlert("Replace the folder?"), nullptr);
    }
}

// An alert over a window that is not on screen yet (the main window while a
// document opened at launch loads) waits for it, then shows with the keys on
// its default button; Return answers it and the next one shows.
TEST(OVSheet, AnAlertOverAWindowNotShownYetWaitsForIt)
{
    QWidget window;
    // Tells the queue to hold this window's alerts until it is on screen, so it comes before the
    // alerts are begun.
    OVAlertsWaitForWindow(&window);
    QStringList answered;
    for (const char* text : {"one", "two"})
        OVBeginAlertSheet(&window, "Warning", text, {"OK"}, [&answered, text](int) { answered << text; });
    ovtest::processEvents();
    EXPECT_EQ(shownAlert("one"), nullptr);
    // Not shown, yet not answered: what waits on the window's alerts sees them.
    EXPECT_TRUE(OVAlertsPendingOver(&window));
    window.show();
    for (const char* text : {"one", "two"}) {
        SCOPED_TRACE(text);
        // A window system can take a while to put a window up, so this waits for the alert instead
        // of trusting a fixed number of event rounds.
        ASSERT_TRUE(ovtest::waitUntil([&] { return shownAlert(text) != nullptr; }, 5000));
        QMessageBox* box = shownAlert(text);
        EXPECT_EQ(box->focusWidget(), box->defaultButton());
        ovtest::keyPress(box->focusWidget(), Qt::Key_Return);
        ovtest::processEvents();
    }
    EXPECT_EQ(answered, QStringList({"one", "two"}));
    // Both alerts are answered, so whatever waits for the window's alerts may go on.
    EXPECT_FALSE(OVAlertsPendingOver(&window));
}

// A modal alert goes through the same queue: an alert begun while it is up
// waits until it is answered, and it waits for an alert already up over its
// window, so two alerts never show at once.
TEST(OVSheet, ModalAlertsTakeTheirTurnWithSheetAlerts)
{
    QWidget window;
    window.show();
    QWidget other;
    other.show();
    ovtest::processEvents();
    QStringList events;

    // Begun while the modal alert is up: waits, then shows.
    QTimer::singleShot(0, [&] {
        // Begun over a different window, yet it has to wait: a modal alert holds back alerts over
        // other windows too.
        QPointer<QMessageBox> later =
            OVBeginAlertSheet(&other, "Warning", "later", {"OK"}, [&](int) { events << "later answered"; });
        ovtest::processEvents();
        events << (later && later->isVisible() ? "later shown beside the modal one" : "later waits");
        if (QMessageBox* modal = shownAlert("modal"))
            modal->defaultButton()->click();
    });
    // OK is the first button, so its click comes back as 0.
    const int chosen = OVRunAlert(&window, "Note", "modal", {"OK", "Cancel"});
    events << QString("modal answered %1").arg(chosen);
    // The modal alert is gone now, and this round lets the one that waited come up.
    ovtest::processEvents();
    events << (shownAlert("later") ? "later shown" : "later still hidden");
    if (QMessageBox* later = shownAlert("later"))
        later->defaultButton()->click();
    ovtest::processEvents();
    EXPECT_EQ(events, QStringList({"later waits", "modal answered 0", "later shown", "later answered"}));

    // Begun while a sheet alert is up over its window: waits for it.
    events.clear();
    OVBeginAlertSheet(&window, "Warning", "first", {"OK"}, [&](int) { events << "first answered"; });
    ovtest::processEvents();
    QTimer::singleShot(0, [&] {
        events << (shownAlert("modal") ? "modal shown beside the first" : "modal waits");
        if (QMessageBox* first = shownAlert("first"))
            first->defaultButton()->click();
        // Answering the first alert only frees the turn. The check for the modal one is queued as
        // a further step, so the event loop can bring it up before it is looked for.
        QTimer::singleShot(0, [&] {
            ovtest::processEvents();
            if (QMessageBox* modal = shownAlert("modal")) {
                events << "modal shown";
                modal->defaultButton()->click();
            }
        });
    });
    // Returns only once both alerts have been answered by the steps queued above, so "modal
    // answered" has to be the last entry.
    OVRunAlert(&window, "Note", "modal", {"OK"});
    events << "modal answered";
    EXPECT_EQ(events, QStringList({"modal waits", "first answered", "modal shown", "modal answered"}));
}

TEST(OVSheet, SaveQuestionGivesSaveDontSaveAndCancelCodes)
{
    QWidget window;
    window.show();
    // The codes are not the button places: Save at 0 gives 1, Don't Save at 1 gives 0, and both
    // Cancel and no button at all give -1.
    EXPECT_EQ(OVSaveQuestionCode(0), 1);
    EXPECT_EQ(OVSaveQuestionCode(1), 0);
    EXPECT_EQ(OVSaveQuestionCode(2), -1);
    EXPECT_EQ(OVSaveQuestionCode(-1), -1);
    // Buttons by their place: Save, Don't Save, Cancel; then Escape.
    const int expected[] = {1, 0, -1, -1};
    for (int i = 0; i < 4; ++i) {
        int code = -5;
        QMessageBox* box = OVBeginSaveQuestionSheet(&window, "Save the project?", [&](int c) { code = c; });
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        ASSERT_EQ(box->buttons().size(), 3);
        EXPECT_EQ(box->windowTitle(), "Warning");
        const QString titles[] = {"Save", "Don't Save", "Cancel"};
        // The first three passes click the buttons in turn; the fourth presses Escape and expects
        // the same code as Cancel.
        if (i < 3) {
            QAbstractButton* b = buttonTitled(box, titles[i]);
            ASSERT_NE(b, nullptr);
            b->click();
        } else {
            ovtest::keyPress(box, Qt::Key_Escape);
        }
        ovtest::processEvents();
        EXPECT_EQ(code, expected[i]) << i;
    }
}

TEST(OVRecentDocuments, MostRecentFirstAtMostTenAbsolute)
{
    if (QCoreApplication::organizationName().isEmpty())
        QCoreApplication::setOrganizationName("Vozuvad Zidorazi Tests");
    // Starts from an empty list, so entries noted earlier can't change the counts below.
    OVRecentDocuments::clear();
    EXPECT_TRUE(OVRecentDocuments::list().isEmpty());
    for (int i = 0; i < 12; ++i)
        OVRecentDocuments::note(QString("/p/%1.lvk").arg(i));
    QStringList paths = OVRecentDocuments::list();
    ASSERT_EQ(paths.size(), 10);
    // Paths 0 to 11 make twelve, and the list keeps ten. The two oldest, 0 and 1, drop out, which
    // leaves 11 first and 2 last.
    EXPECT_EQ(paths.first(), "/p/11.lvk");
    EXPECT_EQ(paths.last(), "/p/2.lvk");
    // This path is in the list already. Noting it again moves it to the front without a second
    // copy, so the count stays at ten.
    OVRecentDocuments::note("/p/5.lvk");
    paths = OVRecentDocuments::list();
    EXPECT_EQ(paths.size(), 10);
    EXPECT_EQ(paths.first(), "/p/5.lvk");
    EXPECT_EQ(paths.count("/p/5.lvk"), 1);
    OVRecentDocuments::note("rel/x.lvk");
    // A relative path is stored as an absolute one, because it would mean another file as soon as
    // the working folder changed.
    EXPECT_TRUE(QFileInfo(OVRecentDocuments::list().first()).isAbsolute());
    OVRecentDocuments::clear();
    EXPECT_TRUE(OVRecentDocuments::list().isEmpty());
}

TEST(OVFilePanel, QtsOwnDialogAsAWindowModalSheet)
{
    QWidget window;
    window.show();
    // Both spellings are listed, as file names can be matched with regard to case.
    EXPECT_EQ(OVFilePanelFilter("lvk"), "*.lvk *.LVK");
    for (bool save : {false, true}) {
        OVFilePanelOptions options;
        options.save = save;
        // Cancelling reports an empty path, so the start value must differ for the test to tell
        // that the completion ran.
        QString result = "unset";
        OVBeginFilePanel(&window, options, [&](const QString& path) { result = path; });
        // The panel makes its dialog a child of the window, which is how the test reaches it.
        QFileDialog* dialog = window.findChild<QFileDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->nameFilters().join(";"), "*.lvk *.LVK");
        EXPECT_EQ(dialog->acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (save) {
            EXPECT_EQ(dialog->defaultSuffix(), "lvk");
            // Qt goes on asking before an existing file is replaced, since the option that turns
            // the question off is not set.
            EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        }
        dialog->reject();
        ovtest::processEvents();
        EXPECT_EQ(result, "");
        // Removes the dialog if it is still there, so the next pass can't find the old one.
        // Deleting a null pointer does nothing.
        delete window.findChild<QFileDialog*>();
    }
    // A runner answers in place of the dialog.
    OVSetFilePanelRunner([](QWidget*, const OVFilePanelOptions& o, OVFilePanelDone done) {
        // The runner answers during the OVBeginFilePanel call itself, so the result can be checked
        // with no event round in between.
        done(o.save ? "/chosen/new.lvk" : "/chosen/old.lvk");
    });
    QString result;
    OVBeginFilePanel(&window, OVFilePanelOptions{}, [&](const QString& p) { result = p; });
    EXPECT_EQ(result, "/chosen/old.lvk");
    // The runner is not tied to a window, so it is cleared here to keep it from answering later
    // panels.
    OVSetFilePanelRunner({});
}
