// The VRML 2.0 (VRML97) reader: files or buffers, plain or gzip-compressed, into mesh items
// (private to the layer). It keeps no global state, so reads may run on several threads.
#pragma once

#include "vrml/vrml_nodes.h"

#include "zyn/codes.h"
#include "zyn/item.h"
#include "zyn/refcount.h"

#include <cstddef>
#include <string>
#include <vector>

class IProgressIndicator;

namespace zyn::detail {

struct VrmlReadOptions {
    // For buffers: the folder relative Inline urls are resolved against (empty: they are not).
    // Files use their own folder.
    std::string m_folder;
    bool m_followInlines = true;
    VrmlLimits m_limits;
};

struct VrmlReadResult {
    // 0 read fully; 3 read in part (m_message says what was left out); 2 the file cannot be
    // read (missing, not VRML 2.0, malformed, over a limit); 7 cancelled; 8 no geometry;
    // 1 out of memory or an internal fault.
    MbeConvResType m_code = cnv_Error;
    // What went wrong or was left out, one line per fault ("file:line: what"); empty when
    // everything was read.
    std::string m_message;
    // An allocation failed (the code is then 1).
    bool m_outOfMemory = false;
    // One mesh item per Shape occurrence, in world coordinates, in scene order; empty unless
    // the code is 0 or 3.
    std::vector<SPtr<MbItem>> m_items;
};

// Reads a file; Inline urls are resolved against the file's folder. Stages reported to the
// indicator: reading the file, walking the scene, building the items; IsCancel() stops the read.
VrmlReadResult ReadVrml(const std::string& path, IProgressIndicator* indicator,
                        const VrmlReadOptions& options = VrmlReadOptions());

// Reads a buffer of `size` bytes (need not end in a zero byte).
VrmlReadResult ReadVrml(const char* data, std::size_t size, IProgressIndicator* indicator,
                        const VrmlReadOptions& options = VrmlReadOptions());

// Resolves an Inline url against a folder to a local path: relative paths, absolute paths and
// file: urls are accepted, other schemes are not. False with the reason when it cannot be.
bool VrmlResolveUrl(const std::string& url, const std::string& folder, std::string& path, std::string& why);

} // namespace zyn::detail
