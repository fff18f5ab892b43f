// Fonts through fontconfig and FreeType, with a glyph cache: a glyph is rasterised once per
// face, size, weight and code point. The two Chinese faces lay text out on cells as the panel's
// do: an em of about six sevenths of the cell height, a half-width character (digits, Latin
// letters, signs) on half of it, a full-width one on all of it, so the pages' label sizes hold;
// "Times New Roman" stays proportional.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>
#include "platform/Files.h"
#include "platform/ui/gdi/GdiInternal.h"

namespace gdi {

namespace {

std::atomic<uint64_t> g_rasterCount{0};

std::mutex& FontMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

struct Face {
    FT_Face face = nullptr;
    std::string family;
    bool bold = false;
    int unitsPerEm = 1000;
    int ascender = 800;   // font units
    int descender = 200;  // font units, positive
};

// The display's face names and the faces that stand in for them.
std::string MapFamily(const std::wstring& name)
{
    if (name.empty() || name == L"\u9ed1\u4f53" || name == L"SimHei")
        return "WenQuanYi Zen Hei Mono";
    if (name == L"\u5b8b\u4f53" || name == L"\u65b0\u5b8b\u4f53" || name == L"SimSun" || name == L"NSimSun")
        return "AR PL UMing CN";
    if (name == L"Times New Roman")
        return "Liberation Serif";
    return WideToUtf8(name);
}

// Families laid out on half-em and em cells.
bool HasCellWidths(const std::string& family)
{
    return family == "WenQuanYi Zen Hei Mono" || family == "AR PL UMing CN";
}

// Faces tried, in this order, for a character the face lacks.
const char* const kFallbackFamilies[] = {"DejaVu Sans", "WenQuanYi Zen Hei", "AR PL UMing CN"};

void LogOnce(const std::string& message)
{
    static std::set<std::string>* logged = new std::set<std::string>;
    if (logged->insert(message).second)
        std::fprintf(stderr, "fonts: %s\n", message.c_str());
}

class FaceStore {
public:
    // A face of the family (bold when asked and there is one); null when none can be loaded.
    Face* Find(const std::string& family, bool bold)
    {
        auto key = std::make_pair(family, bold);
        auto it = m_byFamily.find(key);
        if (it != m_byFamily.end())
            return it->second;
        Face* face = Match(family, bold);
        m_byFamily[key] = face;
        return face;
    }

private:
    Face* Match(const std::string& family, bool bold)
    {
        if (!m_library && FT_Init_FreeType(&m_library) != 0) {
            LogOnce("FreeType cannot be started");
            m_library = nullptr;
            return nullptr;
        }
        if (!m_fontconfig) {
            if (!FcInit()) {
                LogOnce("fontconfig cannot be started");
                return nullptr;
            }
            m_fontconfig = true;
        }
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) {
            LogOnce("no font for \"" + family + "\"");
            return nullptr;
        }
        FcChar8* file = nullptr;
        int index = 0;
        bool sameFamily = false;
        FcChar8* matchedFamily = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &matchedFamily) == FcResultMatch; ++i)
            if (FcStrCmpIgnoreCase(matchedFamily, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
                sameFamily = true;
        std::string path;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternDestroy(match);
        if (!sameFamily)
            LogOnce("font \"" + family + "\" is not installed; using " + path);
        if (path.empty())
            return nullptr;
        auto fileKey = std::make_pair(path, index);
        auto loaded = m_byFile.find(fileKey);
        if (loaded != m_byFile.end())
            return loaded->second;
        auto* face = new Face;
        if (FT_New_Face(m_library, path.c_str(), index, &face->face) != 0) {
            LogOnce("cannot load the font file " + path);
            delete face;
            m_byFile[fileKey] = nullptr;
            return nullptr;
        }
        face->family = family;
        face->bold = (face->face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        face->unitsPerEm = std::max<int>(1, face->face->units_per_EM);
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face->face, FT_SFNT_OS2));
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            face->ascender = os2->usWinAscent;
            face->descender = os2->usWinDescent;
        } else if (face->face->ascender - face->face->descender > 0) {
            face->ascender = face->face->ascender;
            face->descender = -face->face->descender;
        } else {
            face->ascender = face->unitsPerEm * 4 / 5;
            face->descender = face->unitsPerEm - face->ascender;
        }
        m_byFile[fileKey] = face;
        return face;
    }

    FT_Library m_library = nullptr;
    bool m_fontconfig = false;
    std::map<std::pair<std::string, bool>, Face*> m_byFamily;
    std::map<std::pair<std::string, int>, Face*> m_byFile;
};

FaceStore& Faces()
{
    static FaceStore* store = new FaceStore;
    return *store;
}

struct FaceUse {
    Face* face = nullptr;
    bool embolden = false;
};

class CachedFont : public FontInstance {
public:
    // cellEm > 0: every advance is half of cellEm or cellEm (an even number of pixels).
    CachedFont(uint32_t id, std::vector<FaceUse> faces, double pixelsPerEm, int cellEm)
        : m_id(id), m_faces(std::move(faces)), m_pixelsPerEm(cellEm > 0 ? cellEm : pixelsPerEm), m_cellEm(cellEm)
    {
    }

    void Glyphs(const wchar_t* text, int count, std::vector<const Glyph*>& out) override
    {
        out.clear();
        out.reserve(static_cast<size_t>(std::max(count, 0)));
        std::lock_guard<std::mutex> lock(FontMutex());
        for (int i = 0; i < count; ++i)
            out.push_back(&GlyphOf(static_cast<uint32_t>(text[i])));
    }

    // Needs the font mutex.
    const Glyph& GlyphOf(uint32_t codePoint)
    {
        uint64_t key = (static_cast<uint64_t>(m_id) << 32) | codePoint;
        auto& cache = Cache();
        auto it = cache.find(key);
        if (it != cache.end())
            return it->second;
        return cache.emplace(key, Rasterise(codePoint)).first->second;
    }

private:
    static std::unordered_map<uint64_t, Glyph>& Cache()
    {
        static auto* cache = new std::unordered_map<uint64_t, Glyph>;
        return *cache;
    }

    Glyph Rasterise(uint32_t codePoint)
    {
        Glyph glyph;
        if (codePoint < 0x20 || codePoint == 0x7F)
            return glyph;  // control characters take no room
        for (const FaceUse& use : m_faces) {
            FT_Face face = use.face->face;
            FT_UInt index = FT_Get_Char_Index(face, codePoint);
            if (index == 0)
                continue;
            FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(m_pixelsPerEm * 64)), 72, 72);
            // On cells: the glyph's own advance decides half or whole; one wider than its cell
            // (a fallback face's letter) is narrowed to it, a narrower one is centred in it.
            int cell = 0;
            double natural = 0;
            if (m_cellEm > 0) {
                FT_Fixed units = 0;
                if (FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &units) != 0)
                    units = use.face->unitsPerEm / 2;
                // Latin, Greek and Cyrillic letters are half-width whatever the face draws.
                bool wide = codePoint >= 0x1100 && units * 4 > static_cast<FT_Fixed>(use.face->unitsPerEm) * 3;
                cell = wide ? m_cellEm : m_cellEm / 2;
                natural = static_cast<double>(units) * m_cellEm / use.face->unitsPerEm;
            }
            const bool narrowed = cell > 0 && natural > cell;
            if (narrowed) {
                FT_Matrix squeeze{static_cast<FT_Fixed>(std::lround(65536.0 * cell / natural)), 0, 0, 0x10000};
                FT_Set_Transform(face, &squeeze, nullptr);
            }
            FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL);
            if (narrowed)
                FT_Set_Transform(face, nullptr, nullptr);
            if (error != 0)
                continue;
            if (use.embolden)
                FT_GlyphSlot_Embolden(face->glyph);
            if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
                continue;
            ++g_rasterCount;
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            glyph.left = face->glyph->bitmap_left;
            glyph.top = face->glyph->bitmap_top;
            glyph.width = static_cast<int>(bitmap.width);
            glyph.rows = static_cast<int>(bitmap.rows);
            if (cell > 0) {
                glyph.advance = cell;
                if (!narrowed)
                    glyph.left += static_cast<int>(std::lround((cell - natural) / 2));
            } else {
                glyph.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
            }
            glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
            for (int y = 0; y < glyph.rows; ++y) {
                const unsigned char* row = bitmap.pitch >= 0
                                               ? bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch
                                               : bitmap.buffer + static_cast<ptrdiff_t>(glyph.rows - 1 - y) * -bitmap.pitch;
                std::copy(row, row + glyph.width, glyph.coverage.begin() + static_cast<ptrdiff_t>(y) * glyph.width);
            }
            return glyph;
        }
        // No face has it: an empty cell rather than a box.
        glyph.advance = m_cellEm > 0 ? m_cellEm / 2 : static_cast<int>(std::lround(m_pixelsPerEm / 2));
        return glyph;
    }

    uint32_t m_id;
    std::vector<FaceUse> m_faces;
    double m_pixelsPerEm;
    int m_cellEm;
};

}  // namespace

std::shared_ptr<FontInstance> ResolveFont(const LOGFONT& logFont)
{
    std::lock_guard<std::mutex> lock(FontMutex());
    std::wstring name(logFont.lfFaceName, std::find(logFont.lfFaceName, logFont.lfFaceName + LF_FACESIZE, L'\0'));
    std::string family = MapFamily(name);
    bool bold = logFont.lfWeight >= FW_SEMIBOLD;
    int height = logFont.lfHeight == 0 ? 16 : logFont.lfHeight;

    using Key = std::tuple<std::string, bool, int>;
    static auto* instances = new std::map<Key, std::shared_ptr<FontInstance>>;
    Key key{family, bold, height};
    auto it = instances->find(key);
    if (it != instances->end())
        return it->second;

    std::vector<FaceUse> faces;
    auto add = [&](const std::string& f) {
        Face* face = Faces().Find(f, bold);
        if (!face)
            return;
        for (const FaceUse& use : faces)
            if (use.face == face)
                return;
        faces.push_back(FaceUse{face, bold && !face->bold});
    };
    add(family);
    for (const char* fallback : kFallbackFamilies)
        add(fallback);
    static const Face kNoFace;  // metrics for a font whose text cannot be drawn
    if (faces.empty())
        LogOnce("no font can be loaded for \"" + family + "\"; its text is not drawn");
    const Face& primary = faces.empty() ? kNoFace : *faces.front().face;
    double cellUnits = primary.ascender + primary.descender;
    double pixelsPerEm = height > 0 ? height * primary.unitsPerEm / cellUnits : -height;
    // A cell face's em is an even number of pixels, so that a half-width character takes exactly
    // half of it: the panel's em of about six sevenths of the cell height, and no more than the
    // face's own em at that height, so no glyph outgrows the cell.
    int cellEm = 0;
    if (HasCellWidths(family) && !faces.empty()) {
        cellEm = 2 * static_cast<int>(std::floor(pixelsPerEm / 2 + 1e-6));
        if (height > 0)
            cellEm = std::min(cellEm, 2 * (6 * height / 14));
        cellEm = std::max(2, cellEm);
    }
    auto font = std::make_shared<CachedFont>(static_cast<uint32_t>(instances->size() + 1), std::move(faces), pixelsPerEm,
                                             cellEm);
    font->height = height > 0 ? height : static_cast<int>(std::lround(cellUnits * pixelsPerEm / primary.unitsPerEm));
    font->ascent = static_cast<int>(std::lround(primary.ascender * pixelsPerEm / primary.unitsPerEm));
    font->ascent = std::min(font->ascent, font->height);
    font->descent = font->height - font->ascent;
    font->weight = logFont.lfWeight == 0 ? FW_NORMAL : logFont.lfWeight;
    font->aveCharWidth = font->GlyphOf('x').advance;
    font->maxCharWidth = std::max(font->GlyphOf('W').advance, font->GlyphOf(0x4E2D).advance);
    (*instances)[key] = font;
    return font;
}

std::shared_ptr<FontInstance> InstanceOf(FontImpl& font)
{
    {
        std::lock_guard<std::mutex> lock(FontMutex());
        if (font.instance)
            return font.instance;
    }
    auto instance = ResolveFont(font.logFont);
    std::lock_guard<std::mutex> lock(FontMutex());
    if (!font.instance)
        font.instance = instance;
    return font.instance;
}

}  // namespace gdi

uint64_t GetGlyphRasterCount()
{
    return gdi::g_rasterCount.load();
}
