#include "app/Program.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "app/Companions.h"
#include "app/FileVersion.h"
#include "app/FrmConverting.h"
#include "app/FrmFlashForm.h"
#include "app/FrmInitFileForm.h"
#include "app/FrmMainForm.h"
#include "app/FrmOption.h"
#include "app/HandlerGuard.h"
#include "app/ProgramObjects.h"
#include "app/QtEventLoop.h"
#include "app/QtText.h"

TProgram::TProgram(TProgramEnvironment environment) : env_(std::move(environment)) {
    loopContext_ = std::make_unique<QObject>();
    eventLoop_ = std::make_unique<QtEventLoop>(*loopContext_, *env_.Boxes);
    frmMainForm_ = std::make_unique<TFrmMainForm>(env_, *eventLoop_);
    createdWindows_.push_back(frmMainForm_->objectName().toStdString());
    frmConverting_ = std::make_unique<TfrmConverting>(frmMainForm_.get());
    createdWindows_.push_back(frmConverting_->objectName().toStdString());
    frmOption_ = std::make_unique<TfrmOption>(frmMainForm_.get());
    createdWindows_.push_back(frmOption_->objectName().toStdString());
    frmInitFileForm_ = std::make_unique<TFrmInitFileForm>(frmMainForm_.get());
    createdWindows_.push_back(frmInitFileForm_->objectName().toStdString());
}

TProgram::~TProgram() {
    // A run in progress is waited for before anything it reports to goes (TProgramObjects);
    // then timers and posted tasks still pending would reach objects that are gone.
    objects_.reset();
    loopContext_.reset();
    // The owned windows go before their owner.
    frmInitFileForm_.reset();
    frmOption_.reset();
    frmConverting_.reset();
    frmMainForm_.reset();
}

bool TProgram::Start() {
    frmMainForm_->FirstShow();
    Guarded(*env_.Boxes, [this] { FormShow(); });
    if (terminateRequested_) return false;
    // Centred on the size it has once shown: 690 wide and, after its first resize, 519 high.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        frmMainForm_->move(area.x() + (area.width() - TFrmMainForm::kClientWidth) / 2,
                           area.y() + (area.height() - TFrmMainForm::kMinimumHeight) / 2);
    }
    frmMainForm_->show();
    return true;
}

void TProgram::FormShow() {
    CheckRequiredFiles();
    ShowSplash(frmMainForm_.get());
    if (!objects_) return;  // start-up failed; the program ends after this show
    objects_->mainWindow.FormShow();
}

void TProgram::ShowSplash(QWidget* owner) {
    QImage picture;
    {
        const TRecLibrary rec(env_.AppPath + kRecLibrary);
        const std::string jpeg = rec.Resource("ImgFlash", "jpeg");
        if (!jpeg.empty())
            picture.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()),
                                 static_cast<int>(jpeg.size()), "JPG");
    }
    TFrmFlashForm splash(owner, picture, env_.Splash, [this] {
        // Without the objects of the start-up sequence the program cannot go on.
        if (!Guarded(*env_.Boxes, [this] { InitProgram(); })) Terminate();
    });
    splash.exec();
}

void TProgram::InitProgram() {
    objects_ = std::make_unique<TProgramObjects>(
        env_, TProgramWindows{*frmMainForm_, *frmConverting_, *frmOption_, *frmInitFileForm_}, *eventLoop_,
        recSoftInfo_);

    // The companion libraries were checked before the splash was built.
    QCoreApplication::processEvents();  // the splash paints
    ReadSoftInfo();
    recSoftInfo_.AppPath = env_.AppPath;
    const QString title = ToQt(MakeWindowTitle(recSoftInfo_));
    frmMainForm_->setWindowTitle(title);
    frmMainForm_->lblTitle->setText(frmMainForm_->windowTitle());
}

void TProgram::CheckRequiredFiles() {
    // Looked up in the program folder, not in whatever folder the program was started from.
    for (const char* name : {kUseLibrary, kRecLibrary}) {
        if (env_.Fs->FileExists(env_.AppPath + name)) continue;
        AppMessageBox(*env_.Boxes, MissingLibraryText(name), 1);
        Terminate();
    }
}

void TProgram::ReadSoftInfo() {
    recSoftInfo_ = ReadSoftInfoFrom(env_.AppPath + kRecLibrary, GetFileVersionText());
}
