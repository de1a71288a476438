// The windows' finish: every option label and item whole in the project's fonts, the folder
// chooser's first folder, the main window centred, the titles window managers list, and the
// names screen readers read.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QTreeView>

#include <functional>

#include "TestProgramFolder.h"
#include "app/BitmapButton.h"
#include "app/FrmFlashForm.h"
#include "app/FrmInitFileForm.h"
#include "app/FrmMainForm.h"
#include "app/FrmOption.h"
#include "app/QtDialogs.h"
#include "app/QtMessageBoxes.h"
#include "fakes/TempFolder.h"

namespace {

// Runs `look` on the first modal window that comes up, then closes it with `close`.
void WhenModalShows(std::function<void(QWidget&)> look) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, look] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        timer->stop();
        timer->deleteLater();
        look(*modal);
    });
    timer->start();
}

// The room a combo box gives the text of its current item.
int TextRoom(QComboBox& box) {
    QStyleOptionComboBox option;
    option.initFrom(&box);
    return box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box).width();
}

class AppWindowEdges : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test.Start()); }
    TestProgramFolder folder;
    TestProgram test{folder};
};

TEST_F(AppWindowEdges, EveryOptionLabelAndItemShowsWholeInTheProjectsFont) {
    TfrmOption& o = test.Options();
    struct Row {
        const char* label;
        QComboBox* list;
    };
    const Row rows[] = {
        {"lblCustomProfile", o.cbbCustomProfile}, {"lblVideoSize", o.cbbVideoSize},
        {"lblVideoBitrate", o.cbbVideoBitrate},   {"lblFramerate", o.cbbFramerate},
        {"lblAspectratio", o.cbbAspectratio},     {"lblAudioBitrate", o.cbbAudioBitrate},
        {"lblAudioSample", o.cbbAudioSample},     {"lblAudioVolumeGain", o.cbbAudioVolumeGain},
        {"lblAudioChannels", o.cbbAudioChannels},
    };
    o.show();
    for (const Row& row : rows) {
        const auto* label = o.findChild<QLabel*>(row.label);
        ASSERT_NE(label, nullptr) << row.label;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_EQ(QFontInfo(label->font()).family(), "Liberation Sans");
        const int text = label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_LT(label->x() + text, row.list->x()) << "room " << row.list->x() - label->x();
        EXPECT_GE(label->width(), text);
        if (row.list == o.cbbCustomProfile) continue;  // names of the user's own
        // Each item whole in the closed list, and the open list as wide as its widest item.
        ASSERT_GT(row.list->count(), 0);
        const int room = TextRoom(*row.list);
        for (int i = 0; i < row.list->count(); ++i)
            EXPECT_LE(row.list->fontMetrics().horizontalAdvance(row.list->itemText(i)), room)
                << row.list->itemText(i).toStdString();
        row.list->showPopup();
        QAbstractItemView* view = row.list->view();
        EXPECT_GE(view->viewport()->width(), view->sizeHintForColumn(0));
        row.list->hidePopup();
    }
    EXPECT_EQ(o.cbbAudioChannels->itemText(1), "2 channels, Stereo");
    o.hide();
}

TEST_F(AppWindowEdges, TheFolderChooserOpensInTheOutputFolder) {
    TempFolder output;
    QString shown;
    WhenModalShows([&](QWidget& modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(&modal)) shown = dialog->directory().absolutePath();
        static_cast<QDialog&>(modal).reject();
    });
    QtFolderBrowser browser;
    EXPECT_EQ(browser.BrowseForFolder("Please select output folder:", output.Path().string()), std::nullopt);
    EXPECT_EQ(shown.toStdString(), output.Path().string());
}

TEST_F(AppWindowEdges, TheMainWindowIsCentredOnItsFinalSize) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    const QRect frame = test.Main().frameGeometry();
    EXPECT_EQ(frame.size(), QSize(690, 519));
    EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1) << frame.x();
    EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1) << frame.y();
}

TEST_F(AppWindowEdges, SplashBusyWindowAndMessageBoxesAreTitledKestrava) {
    const TFrmFlashForm splash(nullptr, QImage(), TSplashTimings{}, {});
    EXPECT_EQ(splash.windowTitle(), "Kestrava");
    EXPECT_EQ(test.program->FrmInitFileForm().windowTitle(), "Kestrava");
    QString title;
    WhenModalShows([&](QWidget& modal) {
        title = modal.windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) box->accept();
    });
    ShowMessageBox(*std::make_unique<QtMessageBoxes>(), "The path is invalid.", 1);
    EXPECT_EQ(title, "Kestrava");
}

TEST_F(AppWindowEdges, EveryControlOfBothWindowsHasANameItsLabelGives) {
    TFrmMainForm& m = test.Main();
    TfrmOption& o = test.Options();
    for (QWidget* window : {static_cast<QWidget*>(&m), static_cast<QWidget*>(&o)}) {
        for (QWidget* control : window->findChildren<QWidget*>()) {
            const bool isControl = qobject_cast<QComboBox*>(control) || qobject_cast<QLineEdit*>(control) ||
                                   qobject_cast<QAbstractButton*>(control) || qobject_cast<QTreeView*>(control);
            // The open list of a drop-down list goes by the list's name; a text box to type in
            // is a control of its own.
            if (!isControl || control->window() != window ||
                (qobject_cast<QComboBox*>(control->parentWidget()) && !qobject_cast<QLineEdit*>(control)))
                continue;
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
        }
    }
    const std::pair<QWidget*, const char*> labelled[] = {
        {m.cbbOutputFiletype, "Output FileType:"},
        {m.cbbProfile, "Conversion Quality:"},
        {m.edtOutputFolder, "Output Folder:"},
        {m.chkShutdown, "Shutdown computer when job is finished."},
        {m.chkShowOutputDirectory, "Show output directory when done"},
        {m.btnConvert, "Convert"},
        {o.cbbCustomProfile, "Custom Profile:"},
        {o.cbbCustomProfile->lineEdit(), "Custom Profile:"},
        {o.cbbVideoSize, "Video Size:"},
        {o.cbbVideoBitrate, "Video Bitrate(kbps):"},
        {o.cbbFramerate, "Frame Rate(fps):"},
        {o.cbbAspectratio, "Aspect Ratio:"},
        {o.cbbAudioBitrate, "Audio Bitrate(kbps):"},
        {o.cbbAudioSample, "Audio Sample(khz):"},
        {o.cbbAudioVolumeGain, "Audio Volume(%):"},
        {o.cbbAudioChannels, "Audio Channels:"},
        {o.cbbIfOutputExists, "If the output exists:"},
    };
    for (const auto& [control, name] : labelled) {
        SCOPED_TRACE(name);
        EXPECT_EQ(control->accessibleName().toStdString(), name);
        // What a screen reader asks for: the control's name, or, for a drop-down list on this
        // system, the label it is labelled by. The empty Video Size list is no longer read as
        // the group box around it, "Advanced Options".
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        QStringList read = {accessible->text(QAccessible::Name)};
        for (const auto& [other, relation] : accessible->relations(QAccessible::Label)) read << other->text(QAccessible::Name);
        EXPECT_TRUE(read.contains(QString::fromUtf8(name))) << read.join(" | ").toStdString();
    }
}

}  // namespace
