/*
 * Tests for the template-filling helpers. ReplaceString swaps only the first exact, case-sensitive
 * match of a mark. splicetext fills the header, index, content and footer marks that way, and on
 * non-image pages with a script display method it adds the popup script. loadTemplate reports the
 * template's text form, and writePage writes the page in that form with CRLF line ends. Both throw
 * PageBuildError when a file cannot be read or written. With ForceLowercase, local references in
 * the template are lowered, while the spliced content keeps its case.
 */
#include "site_manager/builder/template_filling.h"

#include "site_manager/builder/header_footer.h"
#include "tests/common/temp_data_dir.h"
#include "tests/common/windows_text.h"

#include <gtest/gtest.h>

namespace {

// The second mark stays because the search stops at the first match. "a ***CONTENT*** b
// ***CONTENT***" becomes "a X b ***CONTENT***".
TEST(BuilderTemplateFilling, ReplaceStringFillsTheFirstOccurrenceOnly) {
    EXPECT_EQ(ReplaceString("a ***CONTENT*** b ***CONTENT***", "***CONTENT***", "X"), "a X b ***CONTENT***");
    EXPECT_EQ(ReplaceString("***HEADER***rest", "***HEADER***", "H"), "Hrest");
    EXPECT_EQ(ReplaceString("no marks", "***HEADER***", "H"), "no marks");
    EXPECT_EQ(ReplaceString("***content***", "***CONTENT***", "X"), "***content***");  // case-sensitive
}

TEST(BuilderTemplateFilling, SpliceTextFillsEachPlaceholderInOrder) {
    BuildSettings settings;
    // The arguments after the template are content "C", a bool, footer "F", header "H" and index
    // "I". The template's second ***CONTENT*** mark is left unfilled.
    const QString page = splicetext(settings, "***HEADER***|***INDEX***|***CONTENT***|***FOOTER***|***CONTENT***",
                                    "C", true, "F", "H", "I");
    EXPECT_EQ(page, "H|I|C|F|***CONTENT***");
}

TEST(BuilderTemplateFilling, PopupScriptGoesBeforeTheClosingHeadTagForScriptDisplayMethods) {
    BuildSettings settings;
    const QString script =
        "<script language=\"JavaScript\">\r\n<!-- \r\nfunction openWin(url,name) \r\n{\r\n"
        "   popupWin = window.open(url, name,\"resizable=yes,scrollbars=yes\");\r\n}\r\n// -->\r\n</script>\r\n";
    EXPECT_EQ(popupScript(), script);

    settings.cmbImageDisplayMethod = NewWindowScript;
    // The closing head tag is found whatever its case, and the script goes right before it.
    EXPECT_EQ(splicetext(settings, "<Head></Head>***CONTENT***", "C", true, "", "", ""),
              "<Head>" + script + "</Head>C");
    // With two closing head tags, the script goes before the last one, "</HEAD>", not before the
    // first.
    EXPECT_EQ(splicetext(settings, "<head></head></HEAD>***CONTENT***", "C", true, "", "", ""),
              "<head></head>" + script + "</HEAD>C");
    settings.cmbImageDisplayMethod = SecondWindowScript;
    EXPECT_EQ(splicetext(settings, "<head></head>***CONTENT***", "C", true, "", "", ""),
              "<head>" + script + "</head>C");
    // Without a closing head tag the script stands at the start of the content.
    EXPECT_EQ(splicetext(settings, "<body>***CONTENT***</body>", "C", true, "", "", ""),
              "<body>" + script + "C</body>");
    // Image pages never get the script; nor do the plain display methods.
    EXPECT_EQ(splicetext(settings, "</head>***CONTENT***", "C", false, "", "", ""), "</head>C");
    // NewWindow is a plain display method, so even a non-image page gets no script.
    settings.cmbImageDisplayMethod = NewWindow;
    EXPECT_EQ(splicetext(settings, "</head>***CONTENT***", "C", true, "", "", ""), "</head>C");
}

TEST(BuilderTemplateFilling, PagesAreWrittenWithCrLfLineEnds) {
    testing_support::TempDataDir dir;
    // The template mixes LF, CRLF and a lone CR. The written page turns each of them into CRLF and
    // ends with one more CRLF after "</body>".
    const QString templ = dir.write("t.htm", "<html>\n<body>\r\n***CONTENT***\r</body>");
    const QString text = splicetext(BuildSettings(), loadTemplate(templ), "a\r\nb", false, "", "", "");
    writePage(dir.file("out.htm"), text);
    EXPECT_EQ(dir.read("out.htm"), QByteArray("<html>\r\n<body>\r\na\r\nb\r\n</body>\r\n"));
    // A missing template or an output folder that does not exist is thrown as PageBuildError, not
    // reported through a return value.
    EXPECT_THROW(loadTemplate(dir.file("missing.htm")), PageBuildError);
    EXPECT_THROW(writePage(dir.file("no/such/dir/out.htm"), "x"), PageBuildError);
}

}  // namespace

namespace {

// A page is written in the encoding its template was read in; what that encoding cannot hold
// becomes a numeric character reference, never "?".
TEST(BuilderTemplateFilling, PagesKeepTheEncodingOfTheirTemplates) {
    using testing_support::windowsFile;
    // The content holds è and ’, which Windows-1252 has as single bytes, and → and an emoji, which
    // it lacks.
    const QString content = QString::fromUtf8("Crème ’ → 😀");
    const struct {
        const char* label;
        QByteArray templateBytes, page;
    } rows[] = {
        {"Windows-1252", "Caf\xe9 Tom\x92s \x80 ***CONTENT***",
         "Caf\xe9 Tom\x92s \x80 Cr\xe8me \x92 &#8594; &#128512;\r\n"},
        {"UTF-8", "Caf\xc3\xa9 ***CONTENT***", "Caf\xc3\xa9 " + content.toUtf8() + "\r\n"},
        {"UTF-16 LE", windowsFile("UTF-16LE", QString::fromUtf8("Tom’s ***CONTENT***")),
         windowsFile("UTF-16LE", QString::fromUtf8("Tom’s ") + content + "\r\n")},
    };
    for (const auto& row : rows) {
        testing_support::TempDataDir dir;
        platform::TextForm form;
        // loadTemplate fills form with the text form it detected, and the same form passed to
        // writePage sets the page's encoding. In the Windows-1252 row, è becomes \xe8 and →
        // becomes "&#8594;". The emoji becomes one reference for the whole code point,
        // "&#128512;".
        const QString text = loadTemplate(dir.write("t.htm", row.templateBytes), &form);
        writePage(dir.file("page.htm"), ReplaceString(text, "***CONTENT***", content), form);
        EXPECT_EQ(dir.read("page.htm"), row.page) << row.label;
    }
}

TEST(BuilderTemplateFilling, LowerCaseOptionLowersTheTemplatesOwnLocalReferences) {
    BuildSettings settings;
    settings.ForceLowercase = true;
    // HREF, BACKGROUND and src values are lowered even with upper-case attribute names or spaces
    // around "=". A value with a scheme, a fragment or mailto is kept as written.
    const QString page = splicetext(settings,
                                    "<link HREF=\"Gallery.CSS\"><body BACKGROUND = \"Images/Paper.GIF\">"
                                    "<a href=\"HTTP://Example.COM/A\">x</a><a href=\"#Top\">t</a>"
                                    "<img src=\"mailto:Me@X.org\">***CONTENT***",
                                    "<img src=\"Content.JPG\">", false, "", "", "");
    // "Content.JPG" keeps its case because only the template's own references are lowered, not the
    // spliced content.
    EXPECT_EQ(page, "<link HREF=\"gallery.css\"><body BACKGROUND = \"images/paper.gif\">"
                    "<a href=\"HTTP://Example.COM/A\">x</a><a href=\"#Top\">t</a>"
                    "<img src=\"mailto:Me@X.org\"><img src=\"Content.JPG\">");
}

}  // namespace
