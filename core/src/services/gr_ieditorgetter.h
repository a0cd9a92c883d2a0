#pragma once

// Access to the editor facade of the active view; the main window and the embeddable control
// implement it.

class IEditorDocument;

class IEditorGetter
{
public:
    virtual ~IEditorGetter() = default;
    // Null when no view is active.
    [[nodiscard]] virtual IEditorDocument* editorDocument() = 0;
};
