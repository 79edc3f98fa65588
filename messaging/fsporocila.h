#pragma once
// Messages window: text and position messages exchanged with the navigation
// terminals (received, sent, all, archived) and the devices' input events.
//
// Four workers reach the service, each on its own channel with uncompressed
// messages and a new service interface per run: t1 reads the received and
// sent messages, t2 writes (new message, archive, delete, mark as read), t3
// reads the archive and t4 the events. Their inputs are taken as values in
// the main thread when they start; their replies become the lists in
// TMessageRecords. The refresh timer runs from creation, shown or not.
//
// Writes are queued: a request made while the writer is busy waits, with the
// inputs it had, and runs after the ones before it. A reader asked to run
// again while it runs does so as soon as it has ended. The readers of the
// lists a write changes are stopped when it starts and when it has ended
// (their replies are dropped) and then run again, so no reply read before
// the write shows those lists after it.
#include "bmdthread.h"
#include "deviceselector.h"
#include "formstorage.h"
#include "messagegrid.h"
#include "messagerecords.h"
#include "messagewriter.h"
#include "servicelink.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QTreeWidget;

namespace flotar {

namespace chrome {
class BusySpinner;
class GlassButton;
class ToggleImage;
} // namespace chrome

class TToolStrip;

class TFsporocila : public QWidget
{
    Q_OBJECT
public:
    explicit TFsporocila(QWidget *parent = nullptr);
    ~TFsporocila() override;

    // ---- seams ---------------------------------------------------------------
    // The clock (day count) of the mark-as-read rule, the date checks and the
    // time of a new message.
    std::function<double()> Now;
    // A plain message and a Yes/No question (true: Yes).
    std::function<void(const QString &text)> ShowMessage;
    std::function<bool(const QString &question)> Confirm;

    // ---- state ---------------------------------------------------------------
    QString MsgDeviceIds;   // devices with a navigation terminal, "1001,1002"
    QString AllDeviceIds;   // every device
    // The next write: its mode and inputs (StartWriter takes them as they are).
    QString WriteMode;      // "ADD", "DEL", "ARH" or "STA"
    QString ArchiveBox;     // "MSGIN" or "MSGOUT"
    QString ArchiveInIds, ArchiveOutIds;
    QString DeleteInIds, DeleteOutIds;
    // An "ADD": what the new-message window hands over.
    QString AddDevice, AddText, AddPrefix;
    bool AddPosition = false;
    // The received message last clicked (0 until the first click), its
    // readsta as it was then and when (day count).
    qint64 ClickedId = 0;
    QString ClickedReadsta;
    double ClickTime = 0;
    int TickCount = 0;      // refresh ticks since the last mark-as-read
    WriteQueue Writes;

    // ---- lists -----------------------------------------------------------------
    TMessageRecords Records;
    TClientDataSet *cin, *cout, *Carh, *cev;
    TClientDataSet *CMsgIn, *CMsgOut, *CmsgArh, *cmsgall, *Cevents;
    MessageImages imglist;

    // ---- operations --------------------------------------------------------------
    void BuildDeviceLists();
    // Date checks of the message pages, then t1. quiet: no message on a bad period.
    void BtnShowClick(bool quiet = false);
    void BtnShow1Click();
    void btndClick();
    // Queues WriteMode with its inputs (nothing to write: nothing queued) and
    // starts the writer unless it is busy. A new message whose device or text
    // its field cannot hold is refused (EFieldRefused), nothing queued.
    void StartWriter();
    void Timer1Timer();
    // Selected-image index of the tree: 0 all, 1 received, 2 sent, 3 archive, 4 events.
    void ShowTreePage(int index);
    void FilterOutbox();
    void LayoutPanels();
    void GridReceivedCellClick();
    // Double click: marks the current row ("*") or clears its mark.
    void MarkRow(TClientDataSet *list);
    void ArchiveReceivedClick();
    void ArchiveSentClick();
    void DeleteArchivedClick();
    void FormActivate();
    void FormDeactivate();
    // Completions of the readers (main thread).
    void SynchroMessages(QByteArray &received, QByteArray &sent);
    void SynchroArchive(QByteArray &reply);
    void SynchroEvents(QByteArray &reply);
    // A reader's failure (empty: it answered), shown in lerr until it answers.
    void SetReadFailure(TBMDThread *reader, const QString &error);
    bool SaveStorage();

    // ---- workers and channels --------------------------------------------------
    TBMDThread *t1 = nullptr; // received and sent
    TBMDThread *t2 = nullptr; // writer
    TBMDThread *t3 = nullptr; // archive
    TBMDThread *t4 = nullptr; // events
    std::shared_ptr<remoting::ServiceLink> tcpchannel, TCPChannelX, tcpchannel1, tc4;

    // ---- controls --------------------------------------------------------------
    TToolStrip *TopStrip = nullptr;
    QTreeWidget *eTree = nullptr;
    QStackedWidget *TabG = nullptr;
    QWidget *tabGarmin = nullptr, *tabInbox = nullptr, *tabSent = nullptr, *tabArh = nullptr, *tabEvents = nullptr;
    TMessageGrid *GridAll = nullptr, *GridReceived = nullptr, *GridSent = nullptr, *gridArh = nullptr,
                 *grdiEvents = nullptr;
    QPlainTextEdit *mrecieve = nullptr, *Msend = nullptr, *MemoArh = nullptr;
    chrome::GlassButton *BtnArchiveIn = nullptr, *BtnArchiveIn2 = nullptr, *btnd = nullptr,
                        *BtnArchiveOut = nullptr, *BtnDelete = nullptr;
    chrome::ToggleImage *cmsg = nullptr, *CmsgStop = nullptr;
    QFrame *Pfilter = nullptr, *pfilter1 = nullptr;
    QDateEdit *epod = nullptr, *epdo = nullptr, *epod1 = nullptr, *epdo1 = nullptr;
    chrome::ToggleImage *cnapr = nullptr, *cnapr1 = nullptr, *cevent = nullptr;
    // Devices with a navigation terminal / every device (the packet loader
    // fills them): description and id side by side.
    TDeviceSelector *EnapravaS = nullptr;
    TDeviceSelector *Enapravas1 = nullptr;
    QLabel *eid = nullptr, *eid1 = nullptr;
    QSpinBox *einput = nullptr, *evalue = nullptr;
    chrome::GlassButton *BtnShow = nullptr, *BtnShow1 = nullptr;
    chrome::BusySpinner *pin = nullptr, *pe = nullptr;
    QLabel *lerr = nullptr; // why a list could not be read; hidden while every read answers
    QTimer *Timer1 = nullptr; // 20000 ms refresh
    TFormStorage fs;

signals:
    // The window lost the focus (the main window's toggle follows it).
    void Deactivated();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ReaderRun;
    struct WriterRun;

    void buildLayout();
    void buildFilterPanels();
    void setupWorkers();
    void setupStorage();
    // Starts a reader with the window's values of now; one that runs starts
    // again when it has ended, so a write or a changed filter is never
    // answered by a reply of before (restart: it is told to stop first).
    void startReader(TBMDThread *t, bool restart = false);
    void startNextWrite();
    void writeDone(const WriterRun &run);
    void updateSpinners();
    void archiveMarked(TClientDataSet *list, const QString &box, QString &ids);
    void showMemo(QPlainTextEdit *memo, const QString &text);
    void toggle(chrome::ToggleImage *t);
    void restoreCaptionBar();
    // Both "do" dates follow the day while they show it (FollowToday).
    void followToday();

    QSet<TBMDThread *> m_startAgain;
    QHash<TBMDThread *, QString> m_readFailures;
    QDate m_today; // the day followToday last saw
    bool m_storageRestored = false;
    bool m_storageSaved = false;
};

extern TFsporocila *Fsporocila;

} // namespace flotar
