#include "LVImportRun.h"

#include <OVUI/OVMainThread.h>

LVImportRun::LVImportRun(LVExplorerModel* model, QObject* context, QStringList files, int64_t firstPosition,
                         std::function<void(int64_t)> accepted, std::function<void()> finished)
    : m_model(model)
    , m_context(context)
    , m_files(std::move(files))
    , m_position(firstPosition)
    , m_accepted(std::move(accepted))
    , m_finished(std::move(finished))
{
}

LVImportRun::~LVImportRun()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void LVImportRun::start()
{
    m_target = m_model->importTarget();
    m_thread = std::thread([this] { run(); });
}

void LVImportRun::run()
{
    LVAddResourceControl* sheet = m_model->addResourceControl();
    LVExplorerModel* model = m_model;
    for (const QString& file : m_files) {
        if (!sheet->takeCopySlot(m_stop))
            break;
        const int verdict = model->validateImport(file, m_target);
        const int64_t position = m_position;
        if (verdict > 0)
            ++m_position; // a refused file leaves its place to the next one
        OVPerformOnMainThread(m_context, [model, sheet, file, verdict, position, accepted = m_accepted] {
            if (verdict < 0) {
                sheet->freeCopySlot();
            } else if (verdict == 0) {
                model->copyFile(file, false, position, true);
            } else if (!model->copyFile(file, true, position, true).isEmpty() && accepted) {
                accepted(position);
            }
        });
    }
    if (!m_stop) {
        OVPerformOnMainThread(m_context, [model, done = m_done, finished = m_finished] {
            model->setCanClose(true);
            *done = true;
            if (finished)
                finished();
        });
    }
}
