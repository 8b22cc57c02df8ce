#include "LVAddResourceControl.h"

#include "LVButtonTitle.h"
#include "LVContrast.h"
#include "LVFocusRing.h"
#include "LVNamedImage.h"
#include "LVScroller.h"
#include "LVView.h"

#include "OVCoreLib/COVLocalizedStrings.h"

#include <OVUI/OVClock.h>
#include <OVUI/OVMainThread.h>
#include <OVUI/OVSheet.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <chrono>
#include <functional>
#include <unordered_map>

namespace {
QColor grey(int level)
{
    return QColor(level, level, level);
}

constexpr int kRowHeight = 24;
constexpr int kRowsShown = 8;

// The bar's fill, darkened until words over a full bar (a copied or waiting
// row) read on it, also at the end the style draws a fifth lighter.
QColor readableFill(const QColor& fill, const QColor& text)
{
    QColor out = readableOn(fill, text, kItemTextContrast);
    for (int step = 0; step < 20 && contrastRatio(out.lighter(120), text) < kItemTextContrast; ++step)
        out = out.darker(110);
    return out;
}

// A row's progress drawn as the bar it stands for: over the cell's own
// background (the mark of the current row), in the place and look a bar
// widget in the cell would have, with a failed row's words in it.
class ProgressColumn : public QStyledItemDelegate {
public:
    ProgressColumn(QProgressBar* look, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_look(look)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* view = option.widget;
        QStyle* viewStyle = view ? view->style() : QApplication::style();
        const QString why = index.data(LVAddResourceControl::kWhyRole).toString();
        QStyleOptionProgressBar bar;
        bar.initFrom(m_look);
        // The colours of the view's state (a hidden widget's are always the active ones).
        bar.palette.setCurrentColorGroup(option.palette.currentColorGroup());
        bar.palette.setColor(QPalette::Highlight, readableFill(bar.palette.color(QPalette::Highlight),
                                                               bar.palette.color(QPalette::HighlightedText)));
        bar.state = (bar.state & ~QStyle::State_Active) | (option.state & QStyle::State_Active) |
                    QStyle::State_Horizontal;
        bar.rect = viewStyle->subElementRect(QStyle::SE_ItemViewItemText, &cell, view);
        bar.minimum = 0;
        bar.maximum = 100;
        bar.progress = index.data(LVAddResourceControl::kProgressRole).toInt();
        // Words longer than the bar end in an ellipsis; the tooltip has them all.
        bar.text = QFontMetrics(m_look->font()).elidedText(why, Qt::ElideRight, bar.rect.width() - 8);
        bar.textVisible = !why.isEmpty();
        bar.textAlignment = why.isEmpty() ? Qt::AlignLeft : Qt::AlignCenter;
        painter->save();
        painter->setFont(m_look->font());
        m_look->style()->drawControl(QStyle::CE_ProgressBar, &bar, painter, m_look);
        painter->restore();
    }

private:
    QProgressBar* m_look;
};

// Escape and the window's close answer as Close does, once Close is offered;
// while copies run the sheet stays (its copies are filed when it closes).
class ImportSheetWindow : public QDialog {
public:
    explicit ImportSheetWindow(std::function<void()> close) : m_close(std::move(close)) {}
    void reject() override { m_close(); }

private:
    std::function<void()> m_close;
};
} // namespace

LVAddResourceControl::LVAddResourceControl(QObject* parent)
    : QObject(parent)
{
    awakeFromNib();
}

LVAddResourceControl::~LVAddResourceControl()
{
    // Stop copies before the rows and the window they report to go.
    m_fileCopy.reset();
    delete m_window;
}

void LVAddResourceControl::setFileCopy(std::unique_ptr<OVFileCopy> copier)
{
    m_fileCopy = std::move(copier);
    if (m_fileCopy)
        m_fileCopy->setDelgate(this);
}

void LVAddResourceControl::awakeFromNib()
{
    setFileCopy(std::make_unique<OVFileCopy>());
    m_closeTimer = new OVTimer(this);
    m_closeTimer->setCallback([this] { closeWindow(); });
    m_successImage = LVNamedImage(QStringLiteral("success"));
    m_failedImage = LVNamedImage(QStringLiteral("Failed"));
    m_proImage = LVNamedImage(QStringLiteral("progress"));
    m_successIcon = QIcon(QPixmap::fromImage(m_successImage));
    m_failedIcon = QIcon(QPixmap::fromImage(m_failedImage));
    m_proIcon = QIcon(QPixmap::fromImage(m_proImage));

    m_window = new ImportSheetWindow([this] {
        if (m_closeButton->isVisible())
            closeWindow();
    });
    m_window->setObjectName(QStringLiteral("LVFileCopyWindow"));
    m_window->setWindowTitle(tr("Adding Files"));
    m_window->setAccessibleName(m_window->windowTitle());
    m_window->setFixedSize(460, 300);
    m_lvView = new LVView(m_window);
    m_lvView->setLVViewType(LVView::kTypeSolid);
    m_lvView->setBackColor(grey(51));
    m_lvView->setGeometry(0, 0, 460, 300);

    m_tableView = new QTableWidget(0, 3, m_lvView);
    m_tableView->setObjectName(QStringLiteral("LVFileCopyTable"));
    m_tableView->setAccessibleName(tr("Files"));
    // Whole rows only: the row the keys are on is never cut by the edge.
    m_tableView->setGeometry(14, 14, 432, kRowsShown * kRowHeight + 2);
    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->setShowGrid(false);
    // The arrows walk the rows (the current one marked and scrolled into
    // sight); Tab leaves the list for Close.
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setTabKeyNavigation(false);
    m_tableView->setFocusPolicy(Qt::StrongFocus);
    LVShowFocusRing(m_tableView);
    // The row the keys are on is the marked one, and in sight (also when the
    // list takes the focus, where the view itself sets it without scrolling).
    connect(m_tableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid())
                    return;
                m_tableView->selectionModel()->select(current,
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                m_tableView->scrollTo(current);
            });
    m_tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tableView->setColumnWidth(1, 130);
    m_tableView->setColumnWidth(2, 30);
    m_tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_tableView->verticalHeader()->setMinimumSectionSize(kRowHeight);
    m_tableView->setIconSize(QSize(16, 16));
    // Never shown: it lends the drawn bars the look a bar in the cell has.
    m_barLook = new QProgressBar(m_tableView->viewport());
    m_barLook->setObjectName(QStringLiteral("LVFileCopyProgressLook"));
    m_barLook->setAccessibleName(tr("Progress"));
    m_barLook->setRange(0, 100);
    m_barLook->hide();
    m_tableView->setItemDelegateForColumn(1, new ProgressColumn(m_barLook, m_tableView));
    const QColor rowBack = grey(40), rowText = readableOn(grey(220), rowBack, kItemTextContrast);
    // The current row stands out from the others (over 3:1) in a light blue.
    const QColor markBack(120, 160, 220), markText = readableOn(grey(20), markBack, kItemTextContrast);
    m_tableView->setStyleSheet(QStringLiteral("QTableWidget { background: %1; color: %2; border: 1px solid rgb(70,70,70);"
                                              " outline: 0; }"
                                              " QTableWidget::item:selected { background: %3; color: %4; }")
                                   .arg(rowBack.name(), rowText.name(), markBack.name(), markText.name()));
    for (Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
        auto* bar = new LVScroller(o);
        bar->setScrollerColor(grey(70));
        if (o == Qt::Vertical)
            m_tableView->setVerticalScrollBar(bar);
        else
            m_tableView->setHorizontalScrollBar(bar);
    }

    m_erorView = new QWidget(m_lvView);
    m_erorView->setGeometry(14, 222, 432, 28);
    m_errorInfoText = new QLabel(m_erorView);
    m_errorInfoText->setTextFormat(Qt::PlainText);
    m_errorInfoText->setGeometry(0, 0, 432, 28);
    // The warm red of a warning, light enough to read on the sheet's grey.
    m_errorInfoText->setStyleSheet(
        QStringLiteral("color: %1;").arg(readableOn(QColor(230, 120, 100), grey(51), kItemTextContrast).name()));
    m_erorView->hide();

    // Why rows wait, whole, beside Close.
    m_waitText = new QLabel(m_lvView);
    m_waitText->setObjectName(QStringLiteral("LVFileCopyWaitText"));
    m_waitText->setTextFormat(Qt::PlainText);
    m_waitText->setWordWrap(true);
    m_waitText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_waitText->setGeometry(14, 256, 336, 36);
    m_waitText->setStyleSheet(
        QStringLiteral("color: %1;").arg(readableOn(grey(210), grey(51), kItemTextContrast).name()));
    m_waitText->hide();

    m_closeButton = new QPushButton(QString::fromUtf8(OVLocalizedString("LV_C_CLOSE")), m_lvView);
    m_closeButton->setObjectName(QStringLiteral("LVFileCopyCloseButton"));
    m_closeButton->setAccessibleName(m_closeButton->text());
    m_closeButton->setGeometry(360, 260, 86, 28);
    setButtonColor(m_closeButton, grey(155), true);
    // Return closes the sheet from its list too; the style's own focus is
    // faint on the dark sheet, so the shared ring goes round Close.
    m_closeButton->setDefault(true);
    LVShowFocusRing(m_closeButton, m_closeButton);
    QWidget::setTabOrder(m_tableView, m_closeButton);
    m_closeButton->hide();
    connect(m_closeButton, &QPushButton::clicked, this, [this] { closeWindow(); });
}

void LVAddResourceControl::showWindow(QWidget* window)
{
    m_errCount = 0;
    m_erorView->hide();
    m_closeButton->hide();
    m_isShow = true;
    m_canClose = false;
    m_filingWaits = false;
    m_closeWhenFiled = false;
    m_closeTimer->stop();
    clearItem();
    if (!window)
        window = QApplication::activeWindow();
    // Opened again while it shows (its own window active): it stays where it is.
    if (window && (window == m_window || m_window->isAncestorOf(window)))
        window = m_window->parentWidget();
    m_window->setParent(window, Qt::Sheet | Qt::Dialog);
    OVBeginSheet(m_window);
}

LVAddResourceControl::Row* LVAddResourceControl::rowByID(intptr_t id)
{
    const intptr_t index = id - m_firstRowID;
    if (index < 0 || index >= intptr_t(m_rows.size()))
        return nullptr;
    return &m_rows[size_t(index)];
}

void LVAddResourceControl::addItem(const QString& name, const std::string& source, const std::string& destination,
                                   bool ok, std::optional<int64_t> position, bool slotHeld, const QString& why,
                                   const QString& whySentence)
{
    if (name.isEmpty() || source.empty() || destination.empty()) {
        if (slotHeld)
            freeCopySlot();
        return;
    }
    if (!slotHeld) {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        ++m_slotsTaken;
    }
    if (m_rows.empty())
        m_firstRowID = m_nextRowID;
    Row row;
    row.name = name;
    row.obj = position;
    row.toPath = destination;
    row.holdsSlot = true;
    row.id = m_nextRowID++;
    const int index = int(m_rows.size());
    m_rows.push_back(row);
    m_tableView->insertRow(index);
    auto* title = new QTableWidgetItem(name);
    title->setToolTip(name);
    m_tableView->setItem(index, 0, title);
    m_tableView->setItem(index, 1, new QTableWidgetItem);
    m_tableView->setItem(index, 2, new QTableWidgetItem);
    ++m_copying;
    setRowState(index, RowState::Copying);
    if (ok)
        m_fileCopy->copyFile(source, destination, m_rows.back().id);
    else
        failRow(index, why.isEmpty() ? tr("Not imported") : why, whySentence);
    scrollToNewestLater();
}

void LVAddResourceControl::scrollToNewestLater()
{
    if (m_scrollPending)
        return;
    m_scrollPending = true;
    OVPerformOnMainThread(this, [this] {
        m_scrollPending = false;
        // The newest row comes into sight, unless the keys are on a row.
        if (m_isShow && (!m_tableView->hasFocus() || !m_tableView->currentIndex().isValid()))
            m_tableView->scrollToBottom();
    });
}

void LVAddResourceControl::copyBytes_completePer_paragram(int code, float fraction, intptr_t param)
{
    OVPerformOnMainThread(this, [this, code, fraction, param] { copyFileProcess(code, fraction, param); });
}

void LVAddResourceControl::copyFileProcess(int code, float fraction, intptr_t id)
{
    Row* row = rowByID(id);
    if (!row)
        return; // its run is over
    if (code == OVFileCopy::kEnded && row->state == RowState::Copying) {
        releaseSlotOf(*row);
        // A copy is a success only once the library can take it.
        std::pair<QString, QString> refused;
        if (fraction != -1.0f && m_delegate) {
            const Row copy = *row;
            refused = m_delegate->LVAddResourceDelegate_copySuccece_path(copy.toPath, copy.name, copy.obj, this);
            if (!(row = rowByID(id)))
                return;
        }
        const int index = int(row - m_rows.data());
        if (fraction != -1.0f && refused.first.isEmpty()) {
            setRowCopied(index);
        } else if (!refused.first.isEmpty()) {
            failRow(index, refused.first, refused.second);
        } else {
            // The copy's own failure, in the system's words.
            const QString reason = QString::fromLocal8Bit(m_fileCopy ? m_fileCopy->takeFailure(id).c_str() : "");
            failRow(index, reason.isEmpty() ? tr("Not copied") : reason,
                    tr("The file cannot be copied into the resource folder (%1).")
                        .arg(reason.isEmpty() ? tr("the copy did not end") : reason));
        }
        if (getIsComplete())
            OVPerformOnMainThread(this, [this] { needClose(); });
    } else if (code == OVFileCopy::kRunning && row->state == RowState::Copying) {
        setRowProgress(int(row - m_rows.data()), int(fraction * 100));
    }
}

void LVAddResourceControl::setRowState(int index, RowState state)
{
    Row& row = m_rows[size_t(index)];
    if (row.state == RowState::Copying && state != RowState::Copying)
        --m_copying;
    else if (row.state != RowState::Copying && state == RowState::Copying)
        ++m_copying;
    row.state = state;
    // The mark of done only once the library file holds the row's entry.
    const QIcon& icon = state == RowState::Success  ? m_successIcon
                        : state == RowState::Failed ? m_failedIcon
                                                    : m_proIcon;
    if (QTableWidgetItem* item = m_tableView->item(index, 2))
        item->setIcon(icon);
}

void LVAddResourceControl::setRowProgress(int index, int progress)
{
    Row& row = m_rows[size_t(index)];
    if (row.progress == progress)
        return;
    row.progress = progress;
    if (QTableWidgetItem* item = m_tableView->item(index, 1))
        item->setData(kProgressRole, progress);
}

void LVAddResourceControl::failRow(int index, const QString& why, const QString& sentence)
{
    releaseSlotOf(m_rows[size_t(index)]);
    setRowProgress(index, 0);
    setRowWhy(index, why, sentence);
    if (m_rows[size_t(index)].state != RowState::Failed) {
        setRowState(index, RowState::Failed);
        ++m_errCount;
    }
    showWaraing(true);
}

// The words drawn in a row's bar, with the sentence as its tooltip; none
// for a row that has none to say.
void LVAddResourceControl::setRowWhy(int index, const QString& why, const QString& sentence)
{
    Row& row = m_rows[size_t(index)];
    row.why = why;
    const QString tip = sentence.isEmpty() ? why : sentence;
    if (QTableWidgetItem* bar = m_tableView->item(index, 1)) {
        bar->setData(kWhyRole, why);
        bar->setToolTip(tip);
        bar->setData(Qt::AccessibleTextRole, why);
    }
    if (QTableWidgetItem* title = m_tableView->item(index, 0))
        title->setToolTip(tip.isEmpty() ? row.name : row.name + QStringLiteral(": ") + tip);
}

void LVAddResourceControl::setRowCopied(int index)
{
    setRowProgress(index, 100);
    setRowWhy(index, tr("Copied"), tr("Copied; it joins the library when the sheet closes"));
    setRowState(index, RowState::Copied);
}

void LVAddResourceControl::setRowWaiting(int index)
{
    // The bar holds a word; the sentence, too long for it, is read whole
    // under the list.
    const QString sentence = QString::fromUtf8(OVLocalizedString("LV_E_TP_LIBRARY_WRITE_WAITS"));
    setRowProgress(index, 100);
    setRowWhy(index, tr("Waiting"), sentence);
    setRowState(index, RowState::Waiting);
    m_waitText->setText(sentence);
    m_waitText->setAccessibleName(sentence);
    m_waitText->show();
}

bool LVAddResourceControl::failRows(const std::vector<LVUnfiledCopy>& unfiled, bool onlyWaiting)
{
    std::unordered_map<std::string, int> rowOf;
    if (!unfiled.empty())
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (!onlyWaiting || m_rows[i].state == RowState::Waiting || m_rows[i].state == RowState::Copied)
                rowOf.emplace(m_rows[i].toPath, int(i));
    bool failed = false;
    for (const LVUnfiledCopy& copy : unfiled)
        if (const auto row = rowOf.find(copy.destination); row != rowOf.end()) {
            failRow(row->second, copy.words, copy.sentence);
            failed = true;
        }
    return failed;
}

void LVAddResourceControl::markCopiedRows(RowState state)
{
    if (state == RowState::Waiting) {
        updateRows([this] {
            for (size_t i = 0; i < m_rows.size(); ++i)
                if (m_rows[i].state == RowState::Copied)
                    setRowWaiting(int(i));
        });
        return;
    }
    for (Row& row : m_rows)
        if (row.state == RowState::Copied) {
            row.state = state;
            row.why.clear();
        }
    showRows(state);
}

void LVAddResourceControl::updateRows(const std::function<void()>& change)
{
    // A filing's rows change at once, thousands of them: one redraw, not
    // one notice per field of each.
    {
        const QSignalBlocker quiet(m_tableView->model());
        change();
    }
    m_tableView->viewport()->update();
}

void LVAddResourceControl::filingBlocked()
{
    if (!m_filingWaits)
        return;
    // From here Close is the user's to press.
    m_closeWhenFiled = false;
    markCopiedRows(RowState::Waiting);
    showCloseButton(true);
}

void LVAddResourceControl::filingWritten()
{
    if (!std::exchange(m_filingWaits, false))
        return;
    m_waitText->hide();
    for (Row& row : m_rows)
        if (row.state == RowState::Waiting || row.state == RowState::Copied) {
            row.state = RowState::Success;
            row.why.clear();
        }
    if (m_filingTold)
        m_filingTold();
    // Closing waited only for this write: rows about to go are not redrawn.
    if (std::exchange(m_closeWhenFiled, false)) {
        closeWindow();
        if (!m_isShow)
            return;
    }
    showRows(RowState::Success);
    needClose();
}

void LVAddResourceControl::showRows(RowState state)
{
    updateRows([&] {
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].state == state) {
                setRowWhy(int(i), {}, {});
                setRowState(int(i), state);
            }
    });
}

void LVAddResourceControl::filingFailed(const std::vector<LVUnfiledCopy>& unfiled)
{
    if (!std::exchange(m_filingWaits, false))
        return;
    m_closeWhenFiled = false;
    m_waitText->hide();
    failRows(unfiled, true);
    // None is in the file: a row of the filing the failure did not name fails too.
    const LVUnfiledCopy any = unfiled.empty() ? LVUnfiledCopy{{}, tr("Not saved"), {}} : unfiled.front();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].state == RowState::Waiting || m_rows[i].state == RowState::Copied)
            failRow(int(i), any.words, any.sentence);
    if (m_filingTold)
        m_filingTold();
    needClose();
}

int LVAddResourceControl::rowProgress(int row) const
{
    return m_rows.at(size_t(row)).progress;
}

QString LVAddResourceControl::rowWhy(int row) const
{
    return m_rows.at(size_t(row)).why;
}

void LVAddResourceControl::setCanClose(bool canClose)
{
    m_canClose = canClose;
    needClose();
}

void LVAddResourceControl::needClose()
{
    if (!m_isShow || !m_canClose || !getIsComplete())
        return;
    if (m_filingWaits)
        showCloseButton(true);
    else if (m_erorView->isHidden())
        m_closeTimer->start(50, false);
    else
        showCloseButton(true);
}

void LVAddResourceControl::closeWindow()
{
    if (!m_isShow)
        return;
    m_closeTimer->stop();
    // Filed before the sheet goes (once: Close on a sheet whose write waits
    // leaves it to go when it can): a copy that cannot be filed fails its
    // row, and the sheet stays to say so.
    if (m_naming)
        return; // closes when they are named
    if (m_delegate && !m_filingWaits) {
        if (m_delegate->LVAddResourceDelegate_nameCopiesAside(this, [this] {
                m_naming = false;
                closeWindow();
            })) {
            m_naming = true;
            showCloseButton(false);
            return;
        }
        const bool failed = failRows(m_delegate->LVAddResourceDelegate_fileCopies(this), false);
        // Nothing says filed before the library file holds it; rows of a
        // sheet that goes now are not redrawn.
        m_filingWaits = m_delegate->LVAddResourceDelegate_filingWaits(this);
        if (m_filingWaits) {
            // The rows stay "Copied" while the write goes; only a wait for
            // another run's lock is said, and lets Close leave it.
            if (m_delegate->LVAddResourceDelegate_filingBlocked(this))
                filingBlocked();
            else if (failed)
                showCloseButton(true);
            else
                m_closeWhenFiled = true;
            return;
        }
        if (failed) {
            markCopiedRows(RowState::Success);
            showCloseButton(true);
            return;
        }
    }
    m_filingWaits = false;
    m_closeWhenFiled = false;
    clearItem(true);
    if (m_window) {
        m_window->done(QDialog::Accepted);
        m_window->hide();
    }
    m_isShow = false;
    if (m_delegate)
        m_delegate->LVAddResourceDelegate_addComplete(this);
}

bool LVAddResourceControl::getIsComplete() const
{
    return getcopingCount() == 0;
}

int LVAddResourceControl::getcopingCount() const
{
    return m_copying;
}

void LVAddResourceControl::clearItem(bool tableLater)
{
    for (Row& row : m_rows)
        releaseSlotOf(row);
    m_rows.clear();
    m_copying = 0;
    m_waitText->hide();
    ++m_tableClears;
    if (!tableLater) {
        m_tableView->setRowCount(0);
        return;
    }
    // A closing sheet's table of thousands of rows goes on a later pass:
    // its window is hidden first, and the two do not make one long wait.
    OVPerformOnMainThread(this, [this, clears = m_tableClears] {
        if (m_tableClears == clears)
            m_tableView->setRowCount(0);
    });
}

void LVAddResourceControl::showWaraing(bool show)
{
    showWaraingForNumber(show);
}

void LVAddResourceControl::showWaraingForNumber(bool show)
{
    if (show) {
        const QString format = m_errCount < 2 ? QStringLiteral(" %1 item failed to be imported!")
                                              : QStringLiteral(" %1 items failed to be imported!");
        m_errorInfoText->setText(format.arg(m_errCount));
        m_erorView->show();
    } else {
        m_erorView->hide();
    }
}

void LVAddResourceControl::showCloseButton(bool show)
{
    m_closeButton->setVisible(show);
}

bool LVAddResourceControl::takeCopySlot(const std::atomic<bool>& stop)
{
    std::unique_lock<std::mutex> lock(m_gateMutex);
    while (m_slotsTaken >= kMaxCopies) {
        if (stop.load())
            return false;
        m_gateFree.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (stop.load())
        return false;
    ++m_slotsTaken;
    return true;
}

void LVAddResourceControl::freeCopySlot()
{
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        if (m_slotsTaken > 0)
            --m_slotsTaken;
    }
    m_gateFree.notify_all();
}

int LVAddResourceControl::copySlotsTaken() const
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    return m_slotsTaken;
}

void LVAddResourceControl::releaseSlotOf(Row& row)
{
    if (!row.holdsSlot)
        return;
    row.holdsSlot = false;
    freeCopySlot();
}
