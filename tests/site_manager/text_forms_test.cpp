// Text files saved by Windows programs, in each form they come in, taken through the program as a
// user would: Site Options renames the site, the header list editor adds an entry, a build makes a
// page from a template, and closing the program saves the recent template list. Every file written
// keeps the form of the file it replaces or is made from: its encoding, mark and line ends.
#include "site_manager/builder/header_footer_editor_composer.h"
#include "site_manager/builder/header_footer_editor_list.h"
#include "site_manager/site_options_dialog.h"
#include "site_manager/site_paths.h"
#include "tests/common/windows_text.h"
#include "tests/site_manager/main_window_fixture.h"

#include <QComboBox>
#include <QInputDialog>
#include <QRadioButton>
#include <QRegularExpression>

using platform::MessageResult;
using testing_support::fromForm;
using testing_support::inForm;
using testing_support::MessageScript;
using testing_support::SavedForm;

namespace {

// What Windows-1252 holds, its five unassigned bytes included; every form holds it.
const QString kSpecial = QString::fromUtf8("Café – ’€ “quoted” \u0081\u008D\u008F\u0090\u009D");

const SavedForm kForms[] = {
    {"UTF-8 with a mark, CR LF", "UTF-8", "\xEF\xBB\xBF", "\r\n"},
    {"UTF-8 with a mark, LF", "UTF-8", "\xEF\xBB\xBF", "\n"},
    {"UTF-8, CR LF", "UTF-8", "", "\r\n"},
    {"UTF-8, LF", "UTF-8", "", "\n"},
    {"Windows-1252, CR LF", "windows-1252", "", "\r\n"},
    {"Windows-1252, LF", "windows-1252", "", "\n"},
    {"UTF-16 LE, CR LF", "UTF-16LE", "\xFF\xFE", "\r\n"},
    {"UTF-16 LE, LF", "UTF-16LE", "\xFF\xFE", "\n"},
    {"UTF-16 BE, CR LF", "UTF-16BE", "\xFE\xFF", "\r\n"},
    {"UTF-16 BE, LF", "UTF-16BE", "\xFE\xFF", "\n"},
};

QString siteFileText(const QString& name) {
    return "; " + kSpecial + "\n[General]\nName=" + name +
           "\nPath=%\\site/\nLivePath=\nAutoRotate=False\nCurrentRotationPosition=1\nBaseHTMLName=Index.html\n"
           "RotationCount=0\n";
}

class TextFormsTest : public MainWindowTest, public ::testing::WithParamInterface<SavedForm> {
protected:
    QByteArray saved(const QString& text) { return inForm(GetParam(), text); }
    QString read(const QString& name) { return fromForm(GetParam(), data.read(name)); }
};

TEST_P(TextFormsTest, EveryFileWrittenKeepsTheFormOfItsOriginal) {
    const SavedForm& form = GetParam();
    writeGardenSite(true);
    data.write("Site_1.ini", saved(siteFileText("Garden")));
    const QString templateFile = data.write("Styles/Gallery.htm", saved("<html><body>\n<p>" + kSpecial +
                                                                        "</p>\n***HEADER***\n***CONTENT***\n"
                                                                        "</body></html>\n"));
    const QString earlier = "/gallery/Tom’s " + kSpecial + ".htm";
    data.write("recent_styles.txt", saved(earlier + "\n" + templateFile + "\n"));
    const QString headers = data.write("Site_1_Headers.txt", saved("<p>First " + kSpecial + "</p>\n"));
    startWithGardenSite();

    // Site Options: only the name's line changes.
    MessageScript script;
    script.onDialog([&](QDialog& d) {
        auto& options = dynamic_cast<TdlgSIteOptions&>(d);
        options.edtname->setText("Corner " + kSpecial);
        options.BitBtn1Click();
        return d.result();
    });
    main->btnsiteoptionsClick();
    EXPECT_EQ(script.texts(), QStringList());
    EXPECT_EQ(data.read("Site_1.ini"), saved(siteFileText("Corner " + kSpecial)));

    // The header list editor adds an entry and saves the list.
    {
        TdlgNewHeaderFooter composer;
        TdlgHeaderFooter list(composer);
        list.chkisheader->setChecked(true);
        composer.chkisheader->setChecked(true);
        list.edtheaderfile->setText(headers);
        script.onDialog([&](QDialog&) {
            script.onDialog([&](QDialog&) {
                composer.rdbRawHTML->setChecked(true);
                composer.edtRawHTML->setText("<p>Second ’€</p>");
                composer.BitBtn1Click();
                return composer.result();
            });
            list.btnaddClick();
            list.BitBtn3Click();
            return list.result();
        });
        EXPECT_EQ(list.ShowModal(), platform::mrOk);
        EXPECT_EQ(data.read("Site_1_Headers.txt"), saved("<p>First " + kSpecial + "</p>\n<p>Second ’€</p>\n"));
    }

    // A build of one page without thumbnails from the template, its header from the list.
    QStringList recent;
    inEditor(script, [&](TdlgEditSite& editor) {
        editor.cmbstyle->setCurrentText(templateFile);
        editor.cmbHeader->setCurrentIndex(2);
        editor.edtheaderfile->setText(headers);
        script.answer(MessageResult::Yes);  // a site without thumbnails
        script.onDialog([](QDialog& d) {
            dynamic_cast<QInputDialog&>(d).setTextValue("1");
            return int(QDialog::Accepted);
        });
        buildInEditor(script, editor, MessageResult::No, {},
                      [](TdlgBuildProgress& build) { EXPECT_EQ(build.result(), platform::mrOk); });
        for (int i = 0; i < editor.cmbstyle->count(); ++i) recent << editor.cmbstyle->itemText(i);
    });
    QString top = "<html><body>\n<p>" + kSpecial + "</p>\n<p>First " + kSpecial + "</p>\n";
    top.replace("\n", QString::fromLatin1(form.lineEnd));
    const QString page = read("site/Rotation_1/Index.html");
    EXPECT_TRUE(page.startsWith(top)) << page.toStdString();
    EXPECT_EQ(data.read("site/Rotation_1/Index.html"), saved(page));

    // Closing the program saves the recent template list.
    ASSERT_TRUE(recent.contains(earlier)) << recent.join(", ").toStdString();
    stopProgram();
    EXPECT_EQ(data.read("recent_styles.txt"), saved(recent.join("\n") + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Forms, TextFormsTest, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<SavedForm>& info) {
                             QString name = QString::fromLatin1(info.param.label);
                             name.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
                             return name.toStdString();
                         });

}  // namespace
