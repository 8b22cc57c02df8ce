// Writes the short user guide "Vozuvad Zidorazi.pdf" into resources/Zidorazi.
// Run by hand when the guide changes:
//   g++ -std=c++20 -fPIC make_help_pdf.cpp $(pkg-config --cflags --libs Qt6Gui) -o make_help_pdf
//   QT_QPA_PLATFORM=offscreen ./make_help_pdf <resources/Zidorazi folder>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <cstdio>

// Lays out a fixed HTML text as a help document and writes it as an A4 PDF into the folder given
// as first argument. The page size has to be set on the writer before its width and height are
// used for the layout.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_help_pdf <folder>\n");
        return 1;
    }
    QPdfWriter pdf(QString::fromLocal8Bit(argv[1]) + "/Vozuvad Zidorazi.pdf");
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setTitle("Vozuvad Zidorazi Help");
    QTextDocument doc;
    // Makes the layout measure fonts at the PDF's resolution; with the screen's, the text would
    // come out far too small on the page.
    doc.documentLayout()->setPaintDevice(&pdf);
    doc.setHtml(
        "<h1>Vozuvad Zidorazi</h1>"
        "<p>Vozuvad Zidorazi turns photos and music into slideshows, plays them, writes video files and "
        "authors DVDs.</p>"
        "<h2>Projects</h2>"
        "<p>A project (a .lvk file) holds slideshows. Use File &gt; New, Open, Save and Save As. "
        "Import adds the slideshows of another project.</p>"
        "<h2>Slideshows</h2>"
        "<p>Each slideshow has a tab below the preview. Add one with the + button, rename it by "
        "double-clicking its title, delete it with its x button. Double-click a tab's picture to choose "
        "the slideshow's thumbnail.</p>"
        "<h2>Resources</h2>"
        "<p>The explorer on the left lists your pictures and music. Drag them onto the storyboard or the "
        "timeline below.</p>"
        "<h2>Producing</h2>"
        "<p>Produce &gt; Create Video File writes a video file; Produce &gt; Burn DVD authors a DVD. "
        "A slideshow without slides must be filled or deleted first.</p>");
    // Declared after the writer, so it is destroyed first and finishes the painting while the
    // writer still exists.
    QPainter painter(&pdf);
    doc.setPageSize(QSizeF(pdf.width(), pdf.height()));
    // Draws the whole text in one go and starts no new page, so the guide has to fit on a single
    // A4 sheet.
    doc.drawContents(&painter);
    return 0;
}
