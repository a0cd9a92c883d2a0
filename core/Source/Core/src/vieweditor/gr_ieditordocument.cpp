#include "vieweditor/gr_ieditordocument.h"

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

void IEditorDocument::setCurrentEditor(IEditorDocument* editor)
{
    s_currentEditor = editor;
}
