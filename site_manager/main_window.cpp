/*
 * Builds the main window and answers its buttons. The constructor sets the global frmMain, lays
 * out the site list, the status panel and the button column, and connects each button to its
 * handler. FormShow loads the site list, the options and the recent templates, which FormClose
 * saves again. Most handlers act on tsiterecord, the loaded site, and end with
 * doselectionstatus(), which enables the site buttons only while a site key is loaded.
 */
#include "site_manager/main_window.h"

#include "components/execute_file.h"
#include "components/one_instance.h"
#include "platform/dialogs.h"
#include "platform/file_ops.h"
#include "platform/help.h"
#include "platform/ini_file.h"
#include "site_manager/about_box.h"
#include "site_manager/application_options.h"
#include "site_manager/builder/thumb_options_dialog.h"
#include "site_manager/options_dialog.h"
#include "site_manager/recent_templates.h"
#include "site_manager/selection_list_box.h"
#include "site_manager/site_editor.h"
#include "site_manager/site_options_dialog.h"
#include "site_manager/site_paths.h"
#include "site_manager/site_record.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// The constructor sets it, and the destructor clears it only while it still points at that window.
TfrmMain* frmMain = nullptr;
// Both lists are emptied in FormShow and FormClose, so nothing gathered in an earlier showing
// carries over.
QStringList SupportFiles;
QStringList SupportFileNames;

namespace {

QPushButton* button(const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption);
    b->setToolTip(hint);
    return b;
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : TSiteListForm(parent) {
    frmMain = this;
    OneInstance1 = new TOneInstance(this);  // the program runs its check once this window is built
    setWindowTitle("Lumenfold Pro");
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);


    auto* sitesGroup = new QGroupBox("Web Sites");
    auto* sitesLayout = new QVBoxLayout(sitesGroup);
    sitesLayout->addWidget(lbxsites);


    btnnewsite = button("New Site..", "Create a new site");
    btndeletesite = button("Delete Site..", "Delete the selected site");
    btnsiteoptions = button("Site Options..", "Set options for the selected site");
    btnedtsite = button("Edit/Build Site..", "Design and create the selected site");
    btnOptions = button("Options..", "Set system options");
    btnRotateNow = button("Rotate Now!",
                          "If your sites support auto-rotation you can use this option to rotate them manually");
    btnabout = button("About..", "About Lumenfold Pro");
    BitBtn1 = button("Help", "Display help information");
    BitBtn2 = button("&Close", "Close Lumenfold Pro");

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnnewsite, btndeletesite, btnsiteoptions, btnedtsite, btnOptions, btnRotateNow, btnabout,
                           BitBtn1, BitBtn2})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(sitesGroup, 1);
    left->addWidget(statusPanel);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    resize(620, 460);

    lbxsites->setClickHandler([this] { lbxsitesClick(); });
    connect(lbxsites, &QListWidget::itemDoubleClicked, this, [this] { lbxsitesDblClick(); });
    connect(btnnewsite, &QPushButton::clicked, this, [this] { btnnewsiteClick(); });
    connect(btndeletesite, &QPushButton::clicked, this, [this] { btndeletesiteClick(); });
    connect(btnsiteoptions, &QPushButton::clicked, this, [this] { btnsiteoptionsClick(); });
    connect(btnedtsite, &QPushButton::clicked, this, [this] { btnedtsiteClick(); });
    connect(btnOptions, &QPushButton::clicked, this, [this] { btnOptionsClick(); });
    connect(btnRotateNow, &QPushButton::clicked, this, [this] { btnRotateNowClick(); });
    connect(btnabout, &QPushButton::clicked, this, [this] { btnaboutClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

TfrmMain::~TfrmMain() {
    // A window that has since taken frmMain over keeps its pointer.
    if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::FormShow() {
    platform::setHelpFile(platform::executableDirectory() + platform::HelpFileName);
    // Runs before the sample lookups below, because their paths are built from DataDirectory.
    initDataDirectory();
    SupportFiles.clear();
    SupportFileNames.clear();

    // The sample navigation buttons are what a rotation without button settings inherits.
    if (platform::fileExists(DataDirectory + "Samples/Previous.gif"))
        dlgThumbOptions->edtpreviousfile->setText(DataDirectory + "Samples/Previous.gif");
    if (platform::fileExists(DataDirectory + "Samples/Next.gif"))
        dlgThumbOptions->edtnextfile->setText(DataDirectory + "Samples/Next.gif");
    // Custom buttons are ticked only when both fields hold a path, whether it comes from the
    // samples just found or from text the dialog already held.
    if (!dlgThumbOptions->edtpreviousfile->text().isEmpty() && !dlgThumbOptions->edtnextfile->text().isEmpty())
        dlgThumbOptions->Chkusecustombuttons->setChecked(true);

    lbxsites->clear();
    lbxsites->addItems(platform::IniFile(sitesFileName()).readSection("Sites"));

    loadApplicationOptions();
    // Rotate Now! is usable only while the options allow rotations.
    btnRotateNow->setEnabled(ApplicationOptions.UseRotations);

    rebuildSiteNameList();
    doselectionstatus();

    loadRecentTemplates(dlgEditSite->cmbstyle, dlgThumbOptions->cmbimagestyle);
}

// A write error adds its own description to the message, and any other exception shows the message
// alone. In either case the support lists are still cleared afterwards.
void TfrmMain::FormClose() {
    try {
        saveApplicationOptions();
        saveRecentTemplates(dlgEditSite->cmbstyle, dlgThumbOptions->cmbimagestyle);
    } catch (const platform::IniWriteError& e) {
        platform::messageBox("Error encountered saving your settings!  You may be out of disk space!\n" + e.describe());
    } catch (const std::exception&) {
        platform::messageBox("Error encountered saving your settings!  You may be out of disk space!");
    }
    SupportFiles.clear();
    SupportFileNames.clear();
}

void TfrmMain::lbxsitesClick() {
    // With no highlighted row nothing is loaded, but the status and buttons are still refreshed.
    if (const int row = lbxsites->highlightedRow(); row >= 0) loadsite(lbxsites->item(row)->text());
    doselectionstatus();
}

void TfrmMain::lbxsitesDblClick() {
    // The click loads the double-clicked site first, so the editor opens on it and not on the site
    // loaded before.
    lbxsitesClick();
    btnedtsiteClick();
    doselectionstatus();
}

void TfrmMain::doselectionstatus() {
    showSiteStatus(ApplicationOptions.UseRotations);
    // An empty key means no site is loaded, and delete, options and edit all need one.
    const bool current = !tsiterecord.key.isEmpty();
    btndeletesite->setEnabled(current);
    btnsiteoptions->setEnabled(current);
    btnedtsite->setEnabled(current);
}

void TfrmMain::changeEvent(QEvent* event) {
    TSiteListForm::changeEvent(event);
    // Only a change that leaves this window active re-reads the position, so losing focus reads
    // nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) rereadRotationPosition();
}

void TfrmMain::btnnewsiteClick() {
    const QString key = generatenewsitename();
    if (!addsite(key)) {
        // An empty key adds no reason; otherwise the last ini write failure is appended on its own
        // line.
        const QString why = key.isEmpty() ? QString() : platform::lastIniWriteFailure();
        platform::showWarning(
            "Error encountered creating new site!  Ensure you have write access and sufficient disk space for your "
            "data directory, " +
            DataDirectory + "!" + (why.isEmpty() ? QString() : "\n" + why));
    }
    // The record is reset even when addsite failed, so the dialog opens on the new key's defaults:
    // key K gets the path DataDirectory + K + "/", rotation position 1 and a count of 0.
    tsiterecord = SiteRecord{};
    // The position that the previous site was loaded with no longer applies to this record.
    loadedRotationPosition_.reset();
    tsiterecord.key = key;
    tsiterecord.Name = "New Site";
    tsiterecord.Path = DataDirectory + key + "/";
    tsiterecord.BaseHTMLName = "Index.html";
    tsiterecord.CurrentRotationPosition = 1;
    tsiterecord.RotationCount = 0;
    // Selects the last row; an empty list is left without a selection.
    if (lbxsites->count() > 0) lbxsites->setCurrentRow(lbxsites->count() - 1);

    TdlgSIteOptions dialog(this);
    // The dialog made no folder when it was cancelled: whatever lies where it suggested is not the
    // new site's, and stays.
    if (dialog.ShowModal() == platform::mrCancel) forgetcurrentsite();
    doselectionstatus();
}

void TfrmMain::btndeletesiteClick() {
    QListWidgetItem* item = lbxsites->currentItem();
    // Deletes only when the selected row is the loaded site, so a highlighted row that was never
    // loaded cannot have its folder deleted through a different record.
    if (!item || !item->isSelected() || item->text() != tsiterecord.key) return;
    if (platform::confirmYesNo("Are you sure you want to delete the current site, " + tsiterecord.Name + "?  \r\n\r\n" +
                               "Note: This will also delete the directory, " + tsiterecord.Path +
                               " and all files that it contains!"))
        deletecurrentsite();
    // Reloads from the highlighted row whether or not the delete was confirmed.
    lbxsitesClick();
}

void TfrmMain::btnsiteoptionsClick() {
    if (lbxsites->selectedItems().isEmpty()) {
        platform::showWarning("You have not selected a site!");
        return;
    }
    {
        // OK stores the site itself; Cancel leaves every stored value as it was.
        TdlgSIteOptions dialog(this);
        dialog.ShowModal();
    }
    // Runs after the dialog's scope has closed, so the buttons reflect whatever it stored.
    doselectionstatus();
}

void TfrmMain::btnedtsiteClick() {
    // Without a key or a path, the site options dialog opens instead, and it warns when no row is
    // selected.
    if (!tsiterecord.key.isEmpty() && !tsiterecord.Path.isEmpty()) {
        dlgEditSite->ShowModal();
        doselectionstatus();
    } else {
        btnsiteoptionsClick();
    }
}

void TfrmMain::btnOptionsClick() {
    TdlgOptions dialog(this);
    dialog.ShowModal();
}

void TfrmMain::btnRotateNowClick() {
    const QString directory = platform::executableDirectory();
    const QString tool = directory + "Spindleway";
    int result = 0;
    try {
        // The tool is started with no parameters or directory; any position it changes is read
        // back when this window becomes active again.
        result = ExecuteFile(tool, QString(), QString(), SW_SHOWNORMAL);
    } catch (const std::exception&) {
        result = 0;
    }
    // Results of 32 or less count as failures, and an exception is mapped to 0 so that it shows
    // the same message.
    if (result <= 32) platform::messageBox("Could not load " + directory + "Spindleway!");
    doselectionstatus();
}

void TfrmMain::btnaboutClick() {
    TAboutBox about(this);
    about.ShowModal();
}

void TfrmMain::BitBtn1Click() { platform::showHelpContents(); }

void TfrmMain::BitBtn2Click() { close(); }
