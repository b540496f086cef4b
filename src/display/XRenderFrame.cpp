// SPDX-License-Identifier: MIT
#include "display/XRenderFrame.h"

#include "display/ShapeMask.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <xcb/render.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Columns of a sprite sent in one go as it comes into view: about every three seconds at the
// band's own pace, a request of some 100 KB.
constexpr int UploadColumns = 512;

// Rows whose ink ends within this many pixels of each other share one rectangle.
constexpr int InkSlack = 16;

// xcb hands out replies allocated with malloc, so they must go back through free, not delete.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Accepts only the layout in which a pixel is one 32-bit word with alpha in the top byte, then
// red, green and blue. That is how the sprite images hold their pixels, so Upload can copy scan
// lines without converting them.
bool IsArgb32(const xcb_render_pictforminfo_t &format)
{
    const xcb_render_directformat_t &direct = format.direct;
    return format.type == XCB_RENDER_PICT_TYPE_DIRECT && format.depth == 32
        && direct.alpha_shift == 24 && direct.alpha_mask == 0xFF && direct.red_shift == 16
        && direct.red_mask == 0xFF && direct.green_shift == 8 && direct.green_mask == 0xFF
        && direct.blue_shift == 0 && direct.blue_mask == 0xFF;
}

// The picture format of the visual, or 0.
xcb_render_pictformat_t VisualFormat(const xcb_render_query_pict_formats_reply_t *formats,
                                     xcb_visualid_t visual)
{
    // The server lists visuals under the depths of each screen, hence the three nested walks.
    for (auto screens = xcb_render_query_pict_formats_screens_iterator(formats); screens.rem;
         xcb_render_pictscreen_next(&screens)) {
        for (auto depths = xcb_render_pictscreen_depths_iterator(screens.data); depths.rem;
             xcb_render_pictdepth_next(&depths)) {
            const xcb_render_pictvisual_t *visuals = xcb_render_pictdepth_visuals(depths.data);
            for (int i = 0; i < xcb_render_pictdepth_visuals_length(depths.data); ++i) {
                if (visuals[i].visual == visual)
                    return visuals[i].format;
            }
        }
    }
    // No format has the id 0, so Create's search for the format then finds nothing and it returns
    // null.
    return 0;
}

// Columns [left, right) of rows [top, bottom).
xcb_rectangle_t Rectangle(int left, int top, int right, int bottom)
{
    // X takes an origin and an extent in 16 bits: Rectangle(10, 4, 30, 6) becomes x 10, y 4, width
    // 20, height 2. Callers that place sprites clip the columns to the frame first, so a left edge
    // far off the band never reaches the casts.
    return { static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
             static_cast<std::uint16_t>(right - left), static_cast<std::uint16_t>(bottom - top) };
}

// Bands of rows of like extent that hold every pixel of the image that is not clear.
std::vector<QRect> InkBands(const QImage &image)
{
    std::vector<QRect> bands;
    bool open = false;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const std::uint32_t *>(image.constScanLine(y));
        int left = 0;
        int right = image.width() - 1;
        while (left <= right && (row[left] >> 24) == 0)
            ++left;
        while (right >= left && (row[right] >> 24) == 0)
            --right;
        // A clear row closes the band, so the next ink starts another instead of stretching this
        // one over the gap. The flag also keeps bands.back() from being called on an empty vector.
        if (left > right) {
            open = false;
            continue;
        }
        // The comparison is with the band as widened so far, not with the row just above.
        if (open && std::abs(bands.back().left() - left) <= InkSlack
            && std::abs(bands.back().right() - right) <= InkSlack) {
            QRect &band = bands.back();
            band.setBottom(y);
            band.setLeft(std::min(band.left(), left));
            band.setRight(std::max(band.right(), right));
        } else {
            bands.emplace_back(left, y, right - left + 1, 1);
            open = true;
        }
    }
    return bands;
}

} // namespace

// Each condition the class depends on is checked before anything is created on the server; an
// early return only has to drop the connection, which its owning pointer does.
std::unique_ptr<CXRenderFrame> CXRenderFrame::Create(WId window)
{
    const auto *x11 = qGuiApp != nullptr
        ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
        : nullptr;
    if (x11 == nullptr || x11->display() == nullptr || window == 0)
        return nullptr;
    // A connection of its own: on Qt's, shared with Xlib, a request could also take Xlib's lock
    // of the display, which the GUI thread may hold when it calls here: the threads would take
    // the two locks in opposite orders.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(
        xcb_connect(XDisplayString(x11->display()), nullptr), &xcb_disconnect);
    xcb_connection_t *connection = owned.get();
    // xcb_connect returns a connection object even when it fails, so the error state is what
    // tells, and the object must still be disconnected.
    if (xcb_connection_has_error(connection))
        return nullptr;
    // Sprites are sent as they lie in memory.
    const bool littleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    if ((xcb_get_setup(connection)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return nullptr;
    // This reply is cached by the connection and belongs to it: unlike the replies below, it must
    // not be freed.
    const xcb_query_extension_reply_t *render = xcb_get_extension_data(connection, &xcb_render_id);
    if (render == nullptr || !render->present)
        return nullptr;

    const auto xWindow = static_cast<xcb_window_t>(window);
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, xWindow), nullptr),
        &std::free);
    ReplyPtr<xcb_render_query_pict_formats_reply_t> formats(
        xcb_render_query_pict_formats_reply(
            connection, xcb_render_query_pict_formats(connection), nullptr),
        &std::free);
    // A reply is null when its request failed, for instance because the window no longer exists.
    if (!attributes || !formats)
        return nullptr;
    const xcb_render_pictformat_t format = VisualFormat(formats.get(), attributes->visual);
    const xcb_render_pictforminfo_t *info = nullptr;
    // The visual yields only a format id; the layout behind it has to be looked up in the separate
    // list of formats.
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats.get()); it.rem;
         xcb_render_pictforminfo_next(&it)) {
        if (it.data->id == format)
            info = it.data;
    }
    if (info == nullptr || !IsArgb32(*info))
        return nullptr;

    // A graphics context serves every drawable of its depth on the screen; a 1x1 pixmap gives it
    // that depth.
    const xcb_pixmap_t scratch = xcb_generate_id(connection);
    xcb_create_pixmap(connection, 32, scratch, xWindow, 1, 1);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, gc, scratch, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    // The context does not need the pixmap once it is created.
    xcb_free_pixmap(connection, scratch);
    // The limit is given in units of four bytes.
    const std::uint32_t maxRequestBytes = xcb_get_maximum_request_length(connection) * 4;
    // The constructor is private, so make_unique cannot reach it. From here the frame owns the
    // connection and its destructor closes it.
    return std::unique_ptr<CXRenderFrame>(
        new CXRenderFrame(owned.release(), xWindow, format, gc, maxRequestBytes));
}

CXRenderFrame::CXRenderFrame(xcb_connection_t *connection, std::uint32_t window,
                             std::uint32_t format, std::uint32_t gc,
                             std::uint32_t maxRequestBytes)
    : m_pConnection(connection), m_Window(window), m_Format(format), m_Gc(gc),
      m_nMaxRequestBytes(maxRequestBytes)
{
    // Ids are made up on the client's side, so creating the picture needs no reply.
    m_WindowPicture = xcb_generate_id(m_pConnection);
    xcb_render_create_picture(m_pConnection, m_WindowPicture, m_Window, m_Format, 0, nullptr);
    xcb_flush(m_pConnection);
}

CXRenderFrame::~CXRenderFrame()
{
    // The server lets go of the connection's pictures, pixmaps and context with it.
    xcb_disconnect(m_pConnection);
}

// Frees the server's side only. The entry in m_Sprites stays, with ids that are no longer valid,
// so callers must remove it right after.
void CXRenderFrame::Release(const CServerSprite &sprite)
{
    xcb_render_free_picture(m_pConnection, sprite.m_Picture);
    xcb_free_pixmap(m_pConnection, sprite.m_Pixmap);
}

// Each sprite is drawn over the columns it covers now together with those it covered in the last
// frame. Entries that this frame did not stamp with its number are then cleared and dropped.
void CXRenderFrame::Draw(const CAutoDeletePtrList<CSprite> &sprites, QSize size)
{
    std::lock_guard guard(m_Lock);
    // m_Size starts out invalid, so the first frame comes through here too and clears the whole
    // window. Later frames rely on that, as they touch only the sprites' ink.
    if (size != m_Size) {
        TakeSize(size);
        DrawAll(size);
    }
    // Counting starts at 1, which leaves 0 in a sprite's m_nFrame to mean that it was never drawn.
    const quint64 frame = ++m_nFrame;
    for (const auto &sprite : sprites) {
        const int x = sprite->m_nX;
        // The second argument is how many of the sprite's columns reach into the frame: at x 900
        // in a frame 1000 wide, the first 100.
        CServerSprite &server = Upload(*sprite, size.width() - x);
        // What it covered where it was is cleared as it is drawn here.
        const int before = server.m_nFrame != 0 ? server.m_nX : x;
        for (const QRect &ink : server.m_Ink)
            DrawInk(server, x, ink, std::min(x, before) + ink.left(),
                    std::max(x, before) + ink.right() + 1);
        server.m_nX = x;
        server.m_nFrame = frame;
    }
    for (auto it = m_Sprites.begin(); it != m_Sprites.end();) {
        if (it->second.m_nFrame == frame) {
            ++it;
            continue;
        }
        // Dropped off the left edge, it may have left its last columns there.
        ClearInk(it->second);
        Release(it->second);
        // Last, since clearing and releasing both read the entry.
        it = m_Sprites.erase(it);
    }
    if (m_bShaped)
        ApplyShape();
    xcb_flush(m_pConnection);
    // Nothing is asked of the server, but an error (the window gone) would wait unread.
    if (frame % 64 == 0)
        DiscardEvents();
}

void CXRenderFrame::DiscardEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_pConnection))
        std::free(event);
}

// Makes sure that the sprite's columns below right are on the server, and creates its pixmap,
// picture and ink bands when the id is first seen. The reference stays good until the entry is
// erased, as an unordered_map does not move its elements.
CXRenderFrame::CServerSprite &CXRenderFrame::Upload(const CSprite &sprite, int right)
{
    const QImage &image = *sprite.m_pBitmap;
    // A known id keeps its size, ink and sent columns, so an id must stand for the same image as
    // long as its entry lives.
    auto [it, added] = m_Sprites.try_emplace(sprite.m_nId);
    CServerSprite &server = it->second;
    if (added) {
        server.m_nWidth = image.width();
        server.m_nRows = image.height();
        server.m_Pixmap = xcb_generate_id(m_pConnection);
        xcb_create_pixmap(m_pConnection, 32, server.m_Pixmap, m_Window,
                          static_cast<std::uint16_t>(server.m_nWidth),
                          static_cast<std::uint16_t>(server.m_nRows));
        server.m_Picture = xcb_generate_id(m_pConnection);
        xcb_render_create_picture(m_pConnection, server.m_Picture, server.m_Pixmap, m_Format, 0,
                                  nullptr);
        server.m_Ink = InkBands(image);
        server.m_Shape = CShapeMask::Rectangles(image, 0, image.width());
    }
    right = std::min(right, server.m_nWidth);
    // Also the way out for a sprite still wholly right of the frame, where right is zero or
    // negative.
    if (right <= server.m_nUploaded)
        return server;
    // Sends ahead of need. With 512 columns sent of 2000 and column 513 coming into view, right
    // becomes 1024, so the next 511 columns of movement send nothing.
    right = std::min(server.m_nWidth, std::max(right, server.m_nUploaded + UploadColumns));
    // As many columns per request as the server takes.
    const int rowBytesMost = static_cast<int>(m_nMaxRequestBytes / 2) / std::max(server.m_nRows, 1);
    const int columnsPerRequest = std::max(rowBytesMost / 4, 1);
    while (server.m_nUploaded < right) {
        const int left = server.m_nUploaded;
        const int columns = std::min(right - left, columnsPerRequest);
        m_UploadBuffer.resize(static_cast<std::size_t>(columns) * server.m_nRows);
        // The request wants its rows packed one after another, while the image's scan lines span
        // the sprite's full width. At four bytes a pixel no padding is needed between rows.
        for (int y = 0; y < server.m_nRows; ++y)
            std::memcpy(m_UploadBuffer.data() + static_cast<std::size_t>(y) * columns,
                        image.constScanLine(y) + static_cast<std::ptrdiff_t>(left) * 4,
                        static_cast<std::size_t>(columns) * 4);
        xcb_put_image(m_pConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, server.m_Pixmap, m_Gc,
                      static_cast<std::uint16_t>(columns),
                      static_cast<std::uint16_t>(server.m_nRows), static_cast<std::int16_t>(left),
                      0, 0, 32, static_cast<std::uint32_t>(m_UploadBuffer.size() * 4),
                      reinterpret_cast<const std::uint8_t *>(m_UploadBuffer.data()));
        // Moved on after each request, so the next one starts where this one ended.
        server.m_nUploaded = left + columns;
    }
    return server;
}

// Splits [from, to) into the part left of the sprite, the part on it and the part right of it. For
// a sprite 50 wide at x 96 and the range 96 to 150, columns 96 to 146 are composed from the
// picture and 146 to 150 cleared.
void CXRenderFrame::DrawInk(const CServerSprite &sprite, int x, const QRect &ink, int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, m_Size.width());
    const int top = ink.top();
    const int bottom = ink.bottom() + 1;
    // The server leaves what lies beyond a picture untouched rather than clear: those columns
    // are cleared as such.
    std::vector<xcb_rectangle_t> clear;
    const int spriteFrom = std::max(from, x);
    const int spriteTo = std::min(to, x + sprite.m_nWidth);
    // The min and max here and below matter when the sprite misses the range altogether: the whole
    // range is then cleared, once.
    if (from < std::min(to, spriteFrom))
        clear.push_back(Rectangle(from, top, std::min(to, spriteFrom), bottom));
    if (std::max(from, spriteTo) < to)
        clear.push_back(Rectangle(std::max(from, spriteTo), top, to, bottom));
    // SRC replaces the window's pixels, alpha included, so the sprite's clear pixels wipe what was
    // there; blending over it would leave trails. Rows are the same in sprite and window, as
    // sprites sit at the top of the band.
    if (spriteFrom < spriteTo)
        xcb_render_composite(m_pConnection, XCB_RENDER_PICT_OP_SRC, sprite.m_Picture, XCB_NONE,
                             m_WindowPicture, static_cast<std::int16_t>(spriteFrom - x),
                             static_cast<std::int16_t>(top), 0, 0,
                             static_cast<std::int16_t>(spriteFrom), static_cast<std::int16_t>(top),
                             static_cast<std::uint16_t>(spriteTo - spriteFrom),
                             static_cast<std::uint16_t>(bottom - top));
    FillClear(clear);
}

// Goes by m_nX, the place in the last frame that showed the sprite, so it must run before the
// entry is changed or erased.
void CXRenderFrame::ClearInk(const CServerSprite &sprite)
{
    std::vector<xcb_rectangle_t> clear;
    for (const QRect &ink : sprite.m_Ink) {
        const int left = std::max(sprite.m_nX + ink.left(), 0);
        const int right = std::min(sprite.m_nX + ink.right() + 1, m_Size.width());
        if (left < right)
            clear.push_back(Rectangle(left, ink.top(), right, ink.bottom() + 1));
    }
    FillClear(clear);
}

void CXRenderFrame::FillClear(const std::vector<xcb_rectangle_t> &rectangles)
{
    // All zero is fully transparent in premultiplied ARGB, and SRC writes it as it is instead of
    // blending it.
    if (!rectangles.empty())
        xcb_render_fill_rectangles(m_pConnection, XCB_RENDER_PICT_OP_SRC, m_WindowPicture,
                                   xcb_render_color_t { 0, 0, 0, 0 },
                                   static_cast<std::uint32_t>(rectangles.size()),
                                   rectangles.data());
}

// The size passed in governs only the clearing; the sprites are clipped to m_Size, which may
// differ from the window. Nothing has moved, so each sprite's range is just its ink at its present
// place.
void CXRenderFrame::DrawAll(QSize window)
{
    FillClear({ Rectangle(0, 0, window.width(), window.height()) });
    for (const auto &[id, sprite] : m_Sprites) {
        for (const QRect &ink : sprite.m_Ink)
            DrawInk(sprite, sprite.m_nX, ink, sprite.m_nX + ink.left(),
                    sprite.m_nX + ink.right() + 1);
    }
}

// Replaces the window's whole bounding shape with the sprites' rectangles, moved to their places
// and clipped to the frame. With no sprite in view the list is empty and the window shows nothing.
void CXRenderFrame::ApplyShape()
{
    std::vector<xcb_rectangle_t> shape;
    for (const auto &[id, sprite] : m_Sprites) {
        for (const QRect &rect : sprite.m_Shape) {
            const int left = std::max(rect.left() + sprite.m_nX, 0);
            const int right = std::min(rect.right() + 1 + sprite.m_nX, m_Size.width());
            if (left < right)
                shape.push_back(Rectangle(left, rect.top(), right, rect.bottom() + 1));
        }
    }
    // Unsorted, because the rectangles come in the order of a hash map and those of different
    // sprites may overlap.
    xcb_shape_rectangles(m_pConnection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                         XCB_CLIP_ORDERING_UNSORTED, m_Window, 0, 0,
                         static_cast<std::uint32_t>(shape.size()), shape.data());
}

void CXRenderFrame::TakeSize(QSize frame)
{
    // A change of width alone keeps the sprites: their pixels stay valid and only the clipping
    // differs.
    if (frame.height() != m_Size.height()) {
        for (const auto &[id, sprite] : m_Sprites)
            Release(sprite);
        m_Sprites.clear();
    }
    m_Size = frame;
}

void CXRenderFrame::Redraw()
{
    std::lock_guard guard(m_Lock);
    DrawAll(m_Size);
    xcb_flush(m_pConnection);
}

void CXRenderFrame::Resize(QSize window, QSize frame)
{
    std::lock_guard guard(m_Lock);
    // Before DrawAll, so that sprites of another height are gone and the rest are clipped to the
    // new width. The next Draw of this size then needs no full redraw.
    TakeSize(frame);
    DrawAll(window);
    if (m_bShaped)
        ApplyShape();
    xcb_flush(m_pConnection);
}

void CXRenderFrame::SetShaped(bool shaped)
{
    std::lock_guard guard(m_Lock);
    // Spares the wait for the server's answer at the end when nothing changes.
    if (shaped == m_bShaped)
        return;
    m_bShaped = shaped;
    if (shaped)
        ApplyShape();
    else
        xcb_shape_mask(m_pConnection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, m_Window, 0, 0,
                       XCB_NONE);
    // Done before Qt, on its own connection, maps the window: no black strip flashes up.
    std::free(xcb_get_input_focus_reply(m_pConnection, xcb_get_input_focus(m_pConnection),
                                        nullptr));
}
