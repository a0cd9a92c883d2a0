#pragma once

// A library input stream over a compiled-in Qt resource; the resource is kept open while the
// stream lives, so the data it reads stay valid.

#include "corelib/io/lyr_resource.h"

#include <QResource>
#include <QString>

namespace LYR {
namespace QtLyrix {

class QtResStream : public ResourceStream
{
public:
    explicit QtResStream(const QString& path);
    // Whether the resource exists.
    [[nodiscard]] bool isValid() const { return m_resource.isValid(); }

private:
    QResource m_resource;
};

} // namespace QtLyrix
} // namespace LYR
