#include "viewscene/gr_qtresstream.h"

#include <QLocale>

namespace LYR {
namespace QtLyrix {

QtResStream::QtResStream(const QString& path) : m_resource(path, QLocale())
{
    // A compressed entry would be read as stored: the resources it serves are not compressed.
    if (m_resource.isValid() && m_resource.data() && m_resource.compressionAlgorithm() == QResource::NoCompression)
        Init(m_resource.data(), static_cast<unsigned>(m_resource.size()));
}

} // namespace QtLyrix
} // namespace LYR
