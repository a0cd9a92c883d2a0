/*
 * Reads font files once, shares their bytes between users and builds FTGL fonts and layouts over
 * them. A caller gets bytes from Acquire, passes them to CreatePolygonFont and may then set the
 * font on a layout. Two separate locks are used, one for the table of shared bytes and one for
 * creating and destroying fonts, and no function here holds both. Failures are reported as null
 * pointers.
 */
#include "render/geometry/lyr_fontstore_p.h"

#include "corelib/io/lyr_resource.h"

#include <FTGL/ftgl.h>

#include <map>
#include <mutex>
#include <string>

namespace LYR {

namespace {

// FTGL's FreeType library is one process-wide instance, and FreeType asks for faces to be
// opened and closed one at a time on it: every font is made and destroyed under this lock.
std::mutex& FontLibraryMutex()
{
    // A function-local static is initialised once even when several threads arrive together.
    static std::mutex mutex;
    return mutex;
}

struct FontStoreTable {
    std::mutex mutex;
    // Weak references let the bytes go with their last user; the table alone never keeps a file in
    // memory.
    std::map<std::string, std::weak_ptr<const FontBytes>> held;
};

FontStoreTable& StoreTable()
{
    static FontStoreTable table;
    return table;
}

std::shared_ptr<const FontBytes> ReadFontResource(const String& path)
{
    ResFileEngine engine(path);
    if (!engine.Open())
        return nullptr;
    const std::int64_t size = engine.GetSize();
    if (size <= 0)
        return nullptr;
    auto bytes = std::make_shared<FontBytes>(static_cast<std::size_t>(size));
    const std::int64_t read = engine.Read(reinterpret_cast<char*>(bytes->data()), size);
    engine.Close();
    if (read <= 0)
        return nullptr;
    // A short read trims the buffer: if 1000 bytes were announced and 600 read, 600 remain, so no
    // zero padding reaches FreeType as font data.
    bytes->resize(static_cast<std::size_t>(read));
    return bytes;
}

} // namespace

void FontDeleter::operator()(FTFont* font) const
{
    // Runs for every font released through the smart pointers, including those dropped on a
    // failure path, so a font must not be released while this lock is already held.
    const std::lock_guard<std::mutex> lock(FontLibraryMutex());
    delete font;
}

void FontLayoutDeleter::operator()(FTSimpleLayout* layout) const
{
    delete layout;
}

std::shared_ptr<const FontBytes> FontStore::Acquire(const String& path)
{
    FontStoreTable& table = StoreTable();
    const std::string key(path.c_str(), path.Length());
    {
        const std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.held.find(key);
        if (it != table.held.end()) {
            // Locking the weak reference tests and takes a share in one step; asking expired()
            // first would let the last holder vanish in between.
            if (std::shared_ptr<const FontBytes> bytes = it->second.lock())
                return bytes;
        }
    }
    // Read outside the lock; when two threads race, the first stored copy wins.
    std::shared_ptr<const FontBytes> bytes = ReadFontResource(path);
    if (!bytes)
        return nullptr;
    const std::lock_guard<std::mutex> lock(table.mutex);
    // A new path gets an empty weak reference here, whose lock() yields null just as an expired
    // one does, so both cases go on to store the fresh bytes.
    std::weak_ptr<const FontBytes>& slot = table.held[key];
    if (std::shared_ptr<const FontBytes> other = slot.lock())
        return other;
    // Stored before the sweep below, which spares this entry because the local pointer still holds
    // the bytes.
    slot = bytes;
    // Forget paths nobody holds any more.
    for (auto it = table.held.begin(); it != table.held.end();)
        it = it->second.expired() ? table.held.erase(it) : std::next(it);
    return bytes;
}

std::size_t FontStore::GetHeldCount()
{
    FontStoreTable& table = StoreTable();
    const std::lock_guard<std::mutex> lock(table.mutex);
    std::size_t count = 0;
    for (const auto& entry : table.held)
        count += entry.second.expired() ? 0 : 1;
    return count;
}

PolygonFontPtr FontStore::CreatePolygonFont(const std::shared_ptr<const FontBytes>& bytes, unsigned faceSize)
{
    if (!bytes || bytes->empty())
        return nullptr;
    PolygonFontPtr font;
    {
        const std::lock_guard<std::mutex> lock(FontLibraryMutex());
        // FTGL reads from this memory without copying it, and the font takes no share of it, so
        // the caller must keep the bytes as long as the font.
        font.reset(new FTPolygonFont(bytes->data(), bytes->size()));
    }
    // The creation lock has been released by now. Returning null destroys the font, and its
    // deleter takes the same non-recursive mutex.
    if (font->Error() != 0)
        return nullptr;
    font->UseDisplayList(false);
    if (!font->FaceSize(faceSize, 72) || font->Error() != 0)
        return nullptr;
    font->GlyphLoadFlags(FT_LOAD_FORCE_AUTOHINT);
    return font;
}

namespace {

PixmapFontPtr CheckedPixmapFont(PixmapFontPtr font)
{
    // A rejected font is destroyed on return, again outside the creation lock.
    if (!font || font->Error() != 0)
        return nullptr;
    font->GlyphLoadFlags(FT_LOAD_FORCE_AUTOHINT);
    return font;
}

} // namespace

PixmapFontPtr FontStore::CreatePixmapFont(const char* path)
{
    if (!path)
        return nullptr;
    PixmapFontPtr font;
    {
        const std::lock_guard<std::mutex> lock(FontLibraryMutex());
        font.reset(new FTPixmapFont(path));
    }
    return CheckedPixmapFont(std::move(font));
}

PixmapFontPtr FontStore::CreatePixmapFont(const unsigned char* data, std::size_t size)
{
    if (!data || size == 0)
        return nullptr;
    PixmapFontPtr font;
    {
        const std::lock_guard<std::mutex> lock(FontLibraryMutex());
        font.reset(new FTPixmapFont(data, size));
    }
    return CheckedPixmapFont(std::move(font));
}

FontLayoutPtr FontStore::CreateLayout(FTFont* font, int alignment)
{
    FontLayoutPtr layout(new FTSimpleLayout);
    layout->SetAlignment(static_cast<FTGL::TextAlignment>(alignment));
    // The layout only points at the font and does not own it, so the font has to outlive its use
    // by the layout.
    if (font)
        layout->SetFont(font);
    return layout;
}

} // namespace LYR
