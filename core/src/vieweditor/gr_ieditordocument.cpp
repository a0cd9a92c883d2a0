#include "vieweditor/gr_ieditordocument.h"

#include "services/vlog.h"

#include <cstdint>

IEditorDocument* IEditorDocument::s_currentEditor = nullptr;

IEditorDocument::~IEditorDocument()
{
    // A facade that goes away must not stay reachable as the current editor.
    if (s_currentEditor == this)
        s_currentEditor = nullptr;
}

IEditorDocument* IEditorDocument::currentEditor()
{
    return s_currentEditor;
}

QString IEditorDocument::addressText(const void* address)
{
    // Zero-padded upper-case hex, the same on every platform.
    return QStringLiteral("%1")
        .arg(static_cast<qulonglong>(reinterpret_cast<std::uintptr_t>(address)), int(sizeof(void*) * 2), 16,
             QLatin1Char('0'))
        .toUpper();
}

void IEditorDocument::setCurrentEditor(IEditorDocument* editor)
{
    if (editor == s_currentEditor)
        return;
    vlog::getLogger("src\\vieweditor\\gr_editordocument", 303,
                    "void __cdecl IEditorDocument::setCurrentEditor(class IEditorDocument *)")
        .level0(QStringLiteral("Current editor %1").arg(addressText(editor)));
    s_currentEditor = editor;
}
