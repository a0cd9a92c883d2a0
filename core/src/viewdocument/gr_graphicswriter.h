#pragma once

// Saves a document's kernel model into a file on its own thread, in the format the extension
// names; native files always carry the write version kWriteVersion.

#include "services/gr_cursorbusysetter.h"
#include "viewdocument/gr_basegraphicsreaderwriter.h"

#include <memory>
#include <string>

class VersionContainer;

// Installs a kernel default version container with `version` at index 0 and puts the previous one
// back when it goes. One changer at a time in the process: a second waits for the first to go,
// so that two saves cannot restore each other's forced version.
class WriteVersionChanger : public IAutoAction
{
public:
    explicit WriteVersionChanger(unsigned long version);
    ~WriteVersionChanger() override;
    WriteVersionChanger(const WriteVersionChanger&) = delete;
    WriteVersionChanger& operator=(const WriteVersionChanger&) = delete;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

class GraphicsWriter : public BaseGraphicsReaderWriter
{
    Q_OBJECT

public:
    static constexpr unsigned long kWriteVersion = 0x12000010ul;

    // Shows the busy cursor until it is destroyed (on the GUI thread).
    explicit GraphicsWriter(GrDocument* document);
    ~GraphicsWriter() override;

    [[nodiscard]] bool isReader() const override { return false; }
    void setFileName(const std::wstring& fileName) { m_fileName = fileName; }
    [[nodiscard]] const std::wstring& fileName() const { return m_fileName; }

protected:
    void run() override;

private:
    bool write(const wchar_t* fileName);

    std::wstring m_fileName;
    CursorBusySetter m_busy;
};
