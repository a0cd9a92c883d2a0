#pragma once

// The thread of one file operation of a document (the loaders and the writer), with its progress
// and file-operation signals. The object belongs to the GUI thread; run() works on its own.

#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class GrDocument;
class MathProgressIndicator;

class BaseGraphicsReaderWriter : public QThread
{
    Q_OBJECT

public:
    explicit BaseGraphicsReaderWriter(GrDocument* document);
    ~BaseGraphicsReaderWriter() override;

    // Asks the operation to stop; what honours it is the subclass's.
    virtual void breakOperation();
    [[nodiscard]] virtual bool isReader() const = 0;

    [[nodiscard]] bool isBreakOperation() const { return m_break.load(); }
    [[nodiscard]] GrDocument* document() const { return m_document; }
    // The indicator of the running kernel operation, or null; safe from any thread.
    [[nodiscard]] std::shared_ptr<MathProgressIndicator> progressIndicator() const;
    // What the ended operation has to say beyond its code, in plain words: why it failed, or what
    // a read that succeeded left out (naming the file). Set on the operation's thread before
    // finishFileOperation is emitted; read on the GUI thread once that signal has arrived.
    [[nodiscard]] QString resultNote() const { return m_resultNote; }

signals:
    void countObjects(int minimum, int maximum);
    void signalCurrentIndexObject(int currentIndex);
    void startFileOperation(QString fileName, bool bWriter);
    void finishFileOperation(QString fileName, bool bWriter, int error);

protected:
    // A new indicator whose progress reaches this object's signals across threads, made current.
    std::shared_ptr<MathProgressIndicator> startIndicator();
    void setProgressIndicator(std::shared_ptr<MathProgressIndicator> indicator);
    void setResultNote(const QString& note) { m_resultNote = note; }

private:
    GrDocument* m_document = nullptr;
    std::shared_ptr<MathProgressIndicator> m_indicator;
    std::atomic<bool> m_break{false};
    QString m_resultNote;
};
