/*
 * Holds the stop flag and the progress indicator that a file operation shares between threads.
 * startIndicator creates an indicator, links its progress to this object's signals and only then
 * publishes it for progressIndicator to hand out.
 */
#include "viewdocument/gr_basegraphicsreaderwriter.h"

#include "viewdocument/gr_mathprogressindicator.h"

BaseGraphicsReaderWriter::BaseGraphicsReaderWriter(GrDocument* document) : m_document(document) {}

BaseGraphicsReaderWriter::~BaseGraphicsReaderWriter() = default;

void BaseGraphicsReaderWriter::breakOperation()
{
    m_break.store(true);
}

std::shared_ptr<MathProgressIndicator> BaseGraphicsReaderWriter::progressIndicator() const
{
    // The returned copy keeps the indicator alive even if another replaces it meanwhile.
    return std::atomic_load(&m_indicator);
}

void BaseGraphicsReaderWriter::setProgressIndicator(std::shared_ptr<MathProgressIndicator> indicator)
{
    std::atomic_store(&m_indicator, std::move(indicator));
}

std::shared_ptr<MathProgressIndicator> BaseGraphicsReaderWriter::startIndicator()
{
    auto indicator = std::make_shared<MathProgressIndicator>();
    indicator->SetCancel(false);
    // Queued, so progress is delivered in the thread this object belongs to.
    connect(indicator.get(), &MathProgressIndicator::countObjects, this, &BaseGraphicsReaderWriter::countObjects,
            Qt::QueuedConnection);
    connect(indicator.get(), &MathProgressIndicator::currentIndexObject, this,
            &BaseGraphicsReaderWriter::signalCurrentIndexObject, Qt::QueuedConnection);
    setProgressIndicator(indicator);
    return indicator;
}
