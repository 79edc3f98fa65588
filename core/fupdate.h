#pragma once
// The update window ("Posodabljanje"): at start-up, right after the login, it
// runs the web update (webupdate.h) on a worker while the main thread keeps
// processing events, and shows the status and the download progress. An
// update that replaced the program file asks whether to restart; either way
// the start-up then ends the program (RestartRequested). Its buttons check for
// a version again ("preveri") and clear the memory of the last update
// ("obnovi aplikacijo").
#include "webupdate.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;

namespace flotar {

class TBMDThread;

namespace chrome {
class BusySpinner;
class CloseButton;
class GlassButton;
class Shaper;
} // namespace chrome

class TFUpdate : public QWidget
{
    Q_OBJECT
public:
    explicit TFUpdate(QWidget *parent = nullptr);
    ~TFUpdate() override;

    // Runs the update on the worker and waits for it, processing events;
    // an update left blocked until the user acts (a journal that cannot be
    // read, an old file that could not go back) is then told by ShowMessage.
    // Then waits 100 ms more. Answers true.
    bool RunStartupUpdate();
    // The update asked for a restart (the main window's Tag is 1): the
    // start-up must end the program, whatever the user answered.
    bool RestartRequested() const { return m_tag == 1; }

    // "preveri": asks whether a newer version exists and offers to install it.
    void BtnCheckClick();
    // "obnovi aplikacijo": forgets the last update's date and time, then checks.
    void dxButton1Click();

    // Where and what to update; defaults from the configuration and the program folder.
    WebUpdate::Settings &Settings() { return m_settings; }

    // Questions and messages (message boxes by default) and the restart itself
    // (starts the program file again, detached).
    std::function<bool(const QString &question)> AskYesNo;
    std::function<void(const QString &text)> ShowMessage;
    std::function<void()> RestartProgram;

    // Controls, by their layout names.
    QLabel *LCaption = nullptr;
    chrome::BusySpinner *pr = nullptr;
    QLabel *Memo1 = nullptr;
    QProgressBar *P = nullptr;
    chrome::GlassButton *BtnCheck = nullptr;
    chrome::GlassButton *btnExit = nullptr;
    chrome::GlassButton *BtnRecover = nullptr;
    chrome::CloseButton *btnclose = nullptr;
    chrome::Shaper *AdvShaper1 = nullptr;
    TBMDThread *t1 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void wupStatus(const QString &text, int errorCode, int statusCode);
    void wupFileProgress(const QString &file, qint64 size, qint64 position);
    bool wupAppRestart();
    void runInMainThread();
    void checkAndOffer();
    QString blockedText() const;

    WebUpdate::Settings m_settings;
    int m_tag = 0;
    bool m_checking = false;   // "preveri" in progress in the main thread
    bool m_closeWhenDone = false;   // closed during it: closes when it ends
    WebUpdate::Block m_blocked = WebUpdate::NotBlocked;   // by the start-up run
    QString m_blockedPath;
};

} // namespace flotar

using flotar::TFUpdate;
