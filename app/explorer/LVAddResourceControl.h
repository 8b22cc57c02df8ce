#pragma once
// The import progress sheet: one row per file (name, progress, state icon),
// a failure line, and a close button shown only when something failed. It
// runs the copies through its copier, tells its delegate (the explorer
// model) of every finished copy, and closes by itself 50 ms after the last
// copy when nothing failed. Before it closes the delegate files the copies
// into the library; a copy that cannot be filed turns its row into a failed
// one and the sheet stays for Close. Every failed row says why. A copied
// row says so, without the mark of done, until the library file holds its
// entry: a stop before then leaves the photo out of the library. While the
// library write of the filing waits for another run's lock, its rows wait
// and the sheet stays (Close leaves the write to go when it can); the
// delegate then tells the sheet that it went or failed.
//
// The progress column is drawn, not a widget per row, and the newest row is
// scrolled to at most once a turn of the event loop: adding a row costs the
// same with ten thousand rows as with ten.
//
// The gate: import workers take a copy slot before handing a file over and
// wait while kMaxCopies are taken; the main thread takes one without ever
// waiting (so it may exceed the bound by the files it adds itself). A slot is
// freed when its copy ends or its row fails.
//
// Main thread only, except takeCopySlot(), which workers call.
#include "OVFileCopy.h"

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <functional>
#include <utility>
#include <vector>

class LVAddResourceControl;
class LVView;
class OVTimer;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QWidget;

// A copy whose filing failed: the destination its row copied to, and why in
// a few words and in a sentence.
struct LVUnfiledCopy {
    std::string destination;
    QString words, sentence;
};

class LVAddResourceDelegate {
public:
    virtual ~LVAddResourceDelegate() = default;
    // A copy arrived at destination; position is where it was meant to go.
    // Empty words: the copy is taken and its row says so. Otherwise it
    // cannot be filed, and its row fails with those words (the sentence as
    // its tooltip).
    virtual std::pair<QString, QString> LVAddResourceDelegate_copySuccece_path(const std::string& destination,
                                                                               const QString& name,
                                                                               std::optional<int64_t> position,
                                                                               LVAddResourceControl* control) = 0;
    // The sheet is about to close: true when the recorded copies are being
    // named on a worker first; named() then comes on the main thread, and
    // fileCopies files them.
    virtual bool LVAddResourceDelegate_nameCopiesAside(LVAddResourceControl*, std::function<void()> /*named*/)
    {
        return false;
    }
    // The sheet is about to close: the recorded copies are filed now. Those
    // that cannot be come back; their rows fail and the sheet stays for Close.
    virtual std::vector<LVUnfiledCopy> LVAddResourceDelegate_fileCopies(LVAddResourceControl*) { return {}; }
    // After fileCopies: the library write of what was filed has not gone
    // yet (filingWritten or filingFailed follows).
    virtual bool LVAddResourceDelegate_filingWaits(LVAddResourceControl*) { return false; }
    // ... and it waits for another run's lock (otherwise filingBlocked
    // tells when it starts to).
    virtual bool LVAddResourceDelegate_filingBlocked(LVAddResourceControl*) { return false; }
    virtual void LVAddResourceDelegate_addComplete(LVAddResourceControl* control) = 0;
};

class LVAddResourceControl : public QObject, public OVFileCopyDelegate {
public:
    static constexpr int kMaxCopies = 20;
    // Copied: the copy is made, its entry not yet in the library file;
    // Success: the file holds it.
    enum class RowState { Copying, Copied, Success, Failed, Waiting };

    explicit LVAddResourceControl(QObject* parent = nullptr);
    ~LVAddResourceControl() override;

    // Builds the sheet window.
    void awakeFromNib();
    void setDelegate(LVAddResourceDelegate* delegate) { m_delegate = delegate; }
    // Replaces the copier (tests slow it down or hold copies).
    void setFileCopy(std::unique_ptr<OVFileCopy> copier);
    OVFileCopy* fileCopy() const { return m_fileCopy.get(); }

    // Opens the sheet on window (the active window when null), empty.
    void showWindow(QWidget* window);
    bool isShow() const { return m_isShow; }
    // Adds a row and, with ok, starts its copy. slotHeld: the caller (a
    // worker's hand-over) already took a copy slot; otherwise one is taken
    // without waiting. A refused row shows why in a few words where its
    // progress would be, with the sentence as the row's tooltip.
    void addItem(const QString& name, const std::string& source, const std::string& destination, bool ok,
                 std::optional<int64_t> position, bool slotHeld = false, const QString& why = {},
                 const QString& whySentence = {});
    void setCanClose(bool canClose);
    // The library write of the filing waits for another run's lock: its
    // rows say so, and Close leaves it to go when it can.
    void filingBlocked();
    // The filing's library write went: its rows are filed. Or it failed:
    // those copies' rows fail with their reasons.
    void filingWritten();
    void filingFailed(const std::vector<LVUnfiledCopy>& unfiled);
    bool filingWaits() const { return m_filingWaits; }
    // Tests: called as the filing's write is told (filingWritten or
    // filingFailed), its rows as they then show, before the sheet may close.
    void setFilingToldHook(std::function<void()> hook) { m_filingTold = std::move(hook); }
    void needClose();
    void closeWindow();
    bool getIsComplete() const;
    int getcopingCount() const;
    // tableLater: the table's rows go on a later pass (a closing sheet).
    void clearItem(bool tableLater = false);
    void showWaraing(bool show);
    void showCloseButton(bool show);

    // The gate. takeCopySlot waits while the slots are taken; false when
    // stop became true meanwhile (no slot taken then).
    bool takeCopySlot(const std::atomic<bool>& stop);
    void freeCopySlot();
    int copySlotsTaken() const;

    // OVFileCopyDelegate: applied on a later pass of the main loop.
    void copyBytes_completePer_paragram(int code, float fraction, intptr_t param) override;

    // The progress column's data: its progress (0..100) and a failed row's
    // words, drawn in its bar.
    static constexpr int kProgressRole = Qt::UserRole + 1;
    static constexpr int kWhyRole = Qt::UserRole + 2;

    // For tests and the look.
    QDialog* window() const { return m_window; }
    QTableWidget* table() const { return m_tableView; }
    QLabel* errorInfoText() const { return m_errorInfoText; }
    // Why the rows wait, shown while any does.
    QLabel* waitText() const { return m_waitText; }
    QWidget* errorView() const { return m_erorView; }
    QPushButton* closeButton() const { return m_closeButton; }
    int rowCount() const { return int(m_rows.size()); }
    RowState rowState(int row) const { return m_rows.at(size_t(row)).state; }
    int rowProgress(int row) const;
    // The words a refused row shows (empty for others).
    QString rowWhy(int row) const;
    long long errorCount() const { return m_errCount; }

private:
    struct Row {
        QString name;
        int progress = 0;
        RowState state = RowState::Copying;
        std::optional<int64_t> obj;
        std::string toPath;
        QString why; // a failed row's reason
        bool holdsSlot = false;
        intptr_t id = 0; // unique across runs, so a late report finds no row
    };
    Row* rowByID(intptr_t id);
    void copyFileProcess(int code, float fraction, intptr_t row);
    void showWaraingForNumber(bool show);
    void setRowState(int row, RowState state);
    void setRowProgress(int row, int progress);
    // Turns a row into a failed one that says why (the sentence as its
    // tooltip) and counts it in the failure line.
    void failRow(int row, const QString& why, const QString& sentence);
    bool failRows(const std::vector<LVUnfiledCopy>& unfiled, bool onlyWaiting);
    void setRowCopied(int row);
    void setRowWaiting(int row);
    // The copied rows become filed ones, or wait for the library's write.
    void markCopiedRows(RowState state);
    // Runs change on many rows, the table redrawn once after.
    void updateRows(const std::function<void()>& change);
    // Redraws the rows in that state as filed (why cleared).
    void showRows(RowState state);
    void setRowWhy(int row, const QString& why, const QString& sentence);
    void releaseSlotOf(Row& row);
    void scrollToNewestLater();

    LVAddResourceDelegate* m_delegate = nullptr;
    std::function<void()> m_filingTold;
    std::unique_ptr<OVFileCopy> m_fileCopy;
    QPointer<QDialog> m_window;
    LVView* m_lvView = nullptr;
    QTableWidget* m_tableView = nullptr;
    QWidget* m_erorView = nullptr;
    QLabel* m_errorInfoText = nullptr;
    QLabel* m_waitText = nullptr;
    QPushButton* m_closeButton = nullptr;
    OVTimer* m_closeTimer = nullptr;
    QImage m_successImage, m_failedImage, m_proImage;
    QIcon m_successIcon, m_failedIcon, m_proIcon;
    // Lends the progress column its look (its style, palette and font).
    QProgressBar* m_barLook = nullptr;
    std::vector<Row> m_rows; // row i has the ID m_firstRowID + i
    intptr_t m_firstRowID = 1;
    int m_copying = 0;
    bool m_scrollPending = false;
    bool m_isShow = false;
    bool m_canClose = false;
    bool m_naming = false; // its copies are being named before they are filed
    uint64_t m_tableClears = 0; // a later pass empties the table only if none came since
    bool m_filingWaits = false; // its filing's write has not gone yet
    bool m_closeWhenFiled = false; // it closes once that write has gone
    long long m_errCount = 0;
    intptr_t m_nextRowID = 1;

    mutable std::mutex m_gateMutex;
    std::condition_variable m_gateFree;
    int m_slotsTaken = 0;
};
