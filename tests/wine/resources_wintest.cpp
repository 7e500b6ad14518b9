// The generated resources as Windows finds them (run under Wine): every day
// icon and colour variant holds an exact image for each tray size, the
// toolbar strips load with 18 glyphs at their button size and go into an
// image list, the drag cursors load, and the About box exists at 8, 10 and
// 12 pt with the same controls, growing with its font.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "resources/dialogs/about_ids.h"

namespace {

HINSTANCE module() { return GetModuleHandleA(nullptr); }

struct ResourceBytes {
    const uint8_t* data = nullptr;
    DWORD size = 0;
};

ResourceBytes resource(int id, LPCSTR type) {
    ResourceBytes r;
    HRSRC info = FindResourceA(module(), MAKEINTRESOURCEA(id), type);
    if (!info) return r;
    HGLOBAL mem = LoadResource(module(), info);
    if (!mem) return r;
    r.data = static_cast<const uint8_t*>(LockResource(mem));
    r.size = SizeofResource(module(), info);
    return r;
}

// The image of an icon group that Windows picks for a size; exact means a
// 32-bit image of just that size, no scaling.
const BITMAPINFOHEADER* iconImage(int groupId, int size) {
    ResourceBytes group = resource(groupId, RT_GROUP_ICON);
    if (!group.data) return nullptr;
    int imageId = LookupIconIdFromDirectoryEx(const_cast<PBYTE>(group.data), TRUE, size,
                                              size, LR_DEFAULTCOLOR);
    ResourceBytes image = resource(imageId, RT_ICON);
    if (!image.data || image.size < sizeof(BITMAPINFOHEADER)) return nullptr;
    return reinterpret_cast<const BITMAPINFOHEADER*>(image.data);
}

// One pixel (top-down coordinates) of a 32-bit icon image, as 0x00RRGGBB.
uint32_t iconPixel(const BITMAPINFOHEADER* bih, int x, int y) {
    int h = bih->biHeight / 2;
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(bih) + bih->biSize;
    const uint8_t* p = bits + ((h - 1 - y) * bih->biWidth + x) * 4;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

void expectExactIcon(int id, int size) {
    SCOPED_TRACE("icon " + std::to_string(id) + " at " + std::to_string(size));
    const BITMAPINFOHEADER* bih = iconImage(id, size);
    ASSERT_NE(bih, nullptr);
    EXPECT_EQ(bih->biWidth, size);
    EXPECT_EQ(bih->biHeight, 2 * size);
    EXPECT_EQ(bih->biBitCount, 32);
    HICON icon = static_cast<HICON>(
        LoadImageA(module(), MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr);
    DestroyIcon(icon);
}

TEST(GeneratedIcons, ProgramIconAt16_32_48) {
    for (int size : {16, 32, 48}) expectExactIcon(101, size);
    HICON icon = LoadIconA(module(), MAKEINTRESOURCEA(101));
    EXPECT_NE(icon, nullptr);
}

TEST(GeneratedIcons, EveryDayIconAndColourVariantAtEveryTraySize) {
    for (int day = 1; day <= 31; ++day) {
        std::vector<int> ids = {129 + day};
        for (int colour = 0; colour < 4; ++colour) ids.push_back(699 + 40 * colour + day);
        for (int id : ids)
            for (int size : {16, 20, 24, 32}) expectExactIcon(id, size);
    }
    // The icon the tray asks for with the small-icon metric.
    int small = GetSystemMetrics(SM_CXSMICON);
    HICON icon = static_cast<HICON>(
        LoadImageA(module(), MAKEINTRESOURCEA(129 + 13), IMAGE_ICON, small, small, 0));
    EXPECT_NE(icon, nullptr);
    DestroyIcon(icon);
}

TEST(GeneratedIcons, DaysDifferAndVariantsCarryTheirColour) {
    // Different days have different pictures.
    const BITMAPINFOHEADER* a = iconImage(130, 16);
    const BITMAPINFOHEADER* b = iconImage(131, 16);
    ASSERT_TRUE(a && b);
    EXPECT_NE(std::memcmp(a, b, a->biSize + 16 * 16 * 4), 0);

    // The page header, a few rows down in the middle, has the variant's colour:
    // 0 red, 1 green, 2 blue, 3 yellow.
    for (int size : {16, 20, 24, 32}) {
        for (int colour = 0; colour < 4; ++colour) {
            const BITMAPINFOHEADER* bih = iconImage(699 + 40 * colour + 15, size);
            ASSERT_NE(bih, nullptr);
            uint32_t px = iconPixel(bih, size / 2, size / 8);
            int r = (px >> 16) & 255, g = (px >> 8) & 255, bl = px & 255;
            SCOPED_TRACE("colour " + std::to_string(colour) + " size " + std::to_string(size));
            switch (colour) {
            case 0: EXPECT_TRUE(r > g + 80 && r > bl + 80); break;
            case 1: EXPECT_TRUE(g > r + 80 && g > bl + 80); break;
            case 2: EXPECT_TRUE(bl > r + 80 && bl > g + 80); break;
            case 3: EXPECT_TRUE(r > bl + 80 && g > bl + 80); break;
            }
        }
    }
}

struct StripIds {
    int size, image, mask, disabled;
};
const StripIds kStrips[] = {
    {16, 429, 430, 431}, {20, 1447, 1448, 1449}, {24, 1450, 1451, 1452}, {32, 1453, 1454, 1455}};

const BITMAPINFOHEADER* bitmapHeader(int id) {
    ResourceBytes r = resource(id, RT_BITMAP);
    if (!r.data || r.size < sizeof(BITMAPINFOHEADER)) return nullptr;
    return reinterpret_cast<const BITMAPINFOHEADER*>(r.data);
}

TEST(GeneratedToolbar, StripsHold18GlyphsAtTheirButtonSize) {
    for (const StripIds& s : kStrips) {
        SCOPED_TRACE("button size " + std::to_string(s.size));
        for (int id : {s.image, s.mask, s.disabled}) {
            HBITMAP bmp = LoadBitmapA(module(), MAKEINTRESOURCEA(id));
            ASSERT_NE(bmp, nullptr) << id;
            BITMAP bm;
            ASSERT_EQ(GetObjectA(bmp, sizeof bm, &bm), int(sizeof bm));
            EXPECT_EQ(bm.bmWidth, 18 * s.size) << id;
            EXPECT_EQ(bm.bmHeight, s.size) << id;
            DeleteObject(bmp);
        }
        const BITMAPINFOHEADER* image = bitmapHeader(s.image);
        const BITMAPINFOHEADER* mask = bitmapHeader(s.mask);
        const BITMAPINFOHEADER* dis = bitmapHeader(s.disabled);
        ASSERT_TRUE(image && mask && dis);
        EXPECT_EQ(image->biBitCount, 24);
        EXPECT_EQ(mask->biBitCount, 1);
        EXPECT_EQ(dis->biBitCount, 24);

        // No glyph is empty: every slot of the shared mask has opaque pixels.
        const uint8_t* bits = reinterpret_cast<const uint8_t*>(mask) + mask->biSize + 8;
        int stride = ((mask->biWidth + 31) / 32) * 4;
        for (int slot = 0; slot < 18; ++slot) {
            int opaque = 0;
            for (int y = 0; y < s.size; ++y)
                for (int x = slot * s.size; x < (slot + 1) * s.size; ++x)
                    if (!(bits[y * stride + x / 8] & (0x80 >> (x % 8)))) ++opaque;
            EXPECT_GT(opaque, s.size * s.size / 8) << "glyph " << slot;
        }
    }
}

TEST(GeneratedToolbar, StripsFillA32BitMaskedImageList) {
    for (const StripIds& s : kStrips) {
        HIMAGELIST list = ImageList_Create(s.size, s.size, ILC_COLOR32 | ILC_MASK, 18, 0);
        ASSERT_NE(list, nullptr);
        HBITMAP image = LoadBitmapA(module(), MAKEINTRESOURCEA(s.image));
        HBITMAP mask = LoadBitmapA(module(), MAKEINTRESOURCEA(s.mask));
        ASSERT_TRUE(image && mask);
        EXPECT_EQ(ImageList_Add(list, image, mask), 0);
        EXPECT_EQ(ImageList_GetImageCount(list), 18);
        DeleteObject(image);
        DeleteObject(mask);
        ImageList_Destroy(list);
    }
}

TEST(GeneratedCursors, DragCursorsLoadWithTheirHotSpotAtTheTip) {
    for (int id : {426, 427, 428}) {
        HCURSOR cursor = LoadCursorA(module(), MAKEINTRESOURCEA(id));
        ASSERT_NE(cursor, nullptr) << id;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(cursor, &info));
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(info.xHotspot, 0u);
        EXPECT_EQ(info.yHotspot, 0u);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
    }
}

// The point size and control count of a DIALOGEX template.
struct TemplateFacts {
    int items = -1, cx = 0, cy = 0, points = 0;
    std::wstring face;
};

TemplateFacts readTemplate(int id) {
    TemplateFacts t;
    ResourceBytes r = resource(id, RT_DIALOG);
    if (!r.data) return t;
    const WORD* w = reinterpret_cast<const WORD*>(r.data);
    if (w[0] != 1 || w[1] != 0xFFFF) return t;      // not a DIALOGEX
    const uint8_t* p = r.data + 4 + 4 + 4 + 4;       // version, helpId, exStyle, style
    t.items = *reinterpret_cast<const WORD*>(p);
    const short* xy = reinterpret_cast<const short*>(p + 2);
    t.cx = xy[2];
    t.cy = xy[3];
    const WORD* q = reinterpret_cast<const WORD*>(p + 10);
    for (int field = 0; field < 3; ++field) {         // menu, class, title
        if (*q == 0xFFFF) q += 2;
        else { while (*q) ++q; ++q; }
    }
    t.points = *q;
    q += 3;                                           // size, weight, italic + charset
    for (; *q; ++q) t.face.push_back(wchar_t(*q));
    return t;
}

INT_PTR CALLBACK quietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST(GeneratedDialogs, AboutBoxAt8_10_12PointWithTheSameControls) {
    const int ids[] = {IDD_ABOUT, IDD_ABOUT + 500, IDD_ABOUT + 1000};
    const int points[] = {8, 10, 12};
    int lastWidth = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("dialog " + std::to_string(ids[i]));
        TemplateFacts t = readTemplate(ids[i]);
        EXPECT_EQ(t.items, 8);
        EXPECT_EQ(t.points, points[i]);
        EXPECT_EQ(t.face, L"MS Shell Dlg");
        EXPECT_EQ(t.cx, 250);        // dialog units are kept; the font scales them
        EXPECT_EQ(t.cy, 122);

        HWND dlg = CreateDialogParamA(module(), MAKEINTRESOURCEA(ids[i]), nullptr, quietDialog, 0);
        ASSERT_NE(dlg, nullptr);
        for (int control : {IDOK, IDC_ABOUT_WEBPAGE, IDC_ABOUT_CONTACT, IDC_ABOUT_VERSION,
                            IDC_ABOUT_RELEASE, IDC_ABOUT_NOTICE, IDC_ABOUT_PRODUCT})
            EXPECT_NE(GetDlgItem(dlg, control), nullptr) << control;
        char caption[64] = {};
        GetWindowTextA(dlg, caption, sizeof caption);
        EXPECT_STREQ(caption, "About Tavrin");
        RECT rc{0, 0, 250, 122};
        MapDialogRect(dlg, &rc);
        EXPECT_GT(rc.right, lastWidth);  // each larger font lays the box out larger
        lastWidth = rc.right;
        DestroyWindow(dlg);
    }
}

}  // namespace
