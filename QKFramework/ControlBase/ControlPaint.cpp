// LControl painting, invalidation and hit testing.
//
// Contents:
//   1. Painting: Paint and PaintChildren, the second pass's list of unclipped controls.
//   2. Invalidation: from a control up to its root window's dirty region.
//   3. Hit testing: effective depth, transparency, FindControlAtPoint.
//
// The dirty region is in root-window coordinates; during a paint the renderer's translation
// takes a control's coordinates there. Children paint bottom to top in the z order of their
// list and are hit-tested top to bottom. UI thread only.
#include "QKFramework/ControlBase/Control.h"

#include "QKFramework/ControlBase/ControlDetail.h"
#include "QKFramework/ControlBase/RootWindowInterface.h"
#include "QKFramework/Renderer/Renderer.h"

#include <algorithm>
#include <climits>

namespace QK
{

using namespace ControlDetail;

namespace
{

constexpr std::int32_t kNoDepth = INT32_MIN;

bool Meets(const RectRegion& region, const RectD& rect)
{
    for (const RectRegionNode* node = region.GetFirst(); node; node = node->next)
    {
        const RectD other{static_cast<double>(node->left), static_cast<double>(node->top),
                          static_cast<double>(node->right) - node->left, static_cast<double>(node->bottom) - node->top};
        RectD overlap;
        if (RectD::Intersect(overlap, rect, other))
            return true;
    }
    return false;
}

bool Shown(const LControl& control)
{
    return control.IsVisible(false);
}

} // namespace

// 1. Painting ---------------------------------------------------------------------------------------

QKRESULT LControl::Paint(LRenderer& renderer, const RectRegion& dirty, RCPtrArray<LControl>& unclipped,
                         bool unclippedPass)
{
    // Paint runs in two passes: controls that clip to their parent are painted in the normal pass
    // (unclippedPass false), and the others in the second pass. A control handed to the wrong pass
    // gets QK_E_INVALIDARG and paints nothing.
    if (ClipsToParent(*this) == unclippedPass)
        return QK_E_INVALIDARG;
    if (!Shown(*this))
        return QK_OK;
    // A reference is taken only when the control is already counted; otherwise self stays null.
    // With the renderer held as well, both stay referenced while looks, hooks and children run.
    const RCPtr<LControl> self = GetRefCount() > 0 ? RCPtr<LControl>(this) : nullptr;
    const RCPtr<LRenderer> held(&renderer);

    // In the normal pass the painted area is the bounds cut to the renderer's clip. In the
    // unclipped pass it stays the whole bounds, because the parent's clip does not apply.
    RectD area = m_bounds;
    if (!unclippedPass && !RectD::Intersect(area, m_bounds, renderer.GetClipRect()))
    {
        // Unclipped descendants can lie outside this control's bounds, so they are still queued
        // for the second pass when this control itself is skipped.
        if (m_unclippedCount > 0)
            CollectUnclippedDescendants(unclipped, true, false);
        return QK_OK;
    }
    // This is a scoped clip to area. It covers everything this Paint draws below and is lifted
    // when Paint returns.
    const CAutoStencilClip clip(held, m_bounds, area);

    // The dirty region in this control's coordinates, for the looks and the hooks.
    const PointD translation = renderer.GetTranslation();
    // The dirty region is in root-window coordinates, and subtracting the renderer's translation
    // brings it into this control's own. Example: translation (100, 40) and a dirty rect at left
    // 110, top 50 give a local rect at left 10, top 10.
    const LongPair shift = ToLongPair({-translation.x, -translation.y});
    RectRegion local(dirty);
    local.Offset(shift.first, shift.second);
    const RectD whole{0.0, 0.0, m_bounds.width, m_bounds.height};
    // A control whose whole rect misses every dirty rectangle draws no looks or hooks. Its
    // unclipped descendants are still queued, as in the clipped-out case above.
    if (!Meets(local, whole))
    {
        if (m_unclippedCount > 0)
            CollectUnclippedDescendants(unclipped, true, false);
        return QK_OK;
    }

    // Each look with a matching opacity entry above zero runs step under a saved render state,
    // with the renderer's opacity multiplied by the look's. Example: renderer 0.8 and look 0.5
    // give 0.4. The state is restored before the next look, so one look's opacity never compounds
    // into the next.
    const auto forEachShownLook = [this, &held, &renderer](auto&& step)
    {
        for (std::uint32_t i = 0; i < m_looks.GetCount() && i < m_lookOpacities.size(); ++i)
        {
            const float opacity = m_lookOpacities[i];
            // Written as a negated comparison, so a NaN opacity is skipped along with zero and
            // negatives.
            if (!(opacity > 0.0f))
                continue;
            const CAutoRenderState state(held);
            renderer.SetOpacity(renderer.GetOpacity() * opacity);
            step(static_cast<std::int32_t>(i), m_looks.GetAt(i)->Get());
        }
    };
    // Runs a hook once for each local dirty rectangle that overlaps the current clip, clipped to
    // that piece. A hook may therefore run several times in one paint, each time limited to one
    // rectangle.
    const auto forEachDirtyRect = [&](auto&& hook)
    {
        const RectD bounds = renderer.GetClipRect();
        for (const RectRegionNode* node = local.GetFirst(); node; node = node->next)
        {
            const RectD rect{static_cast<double>(node->left), static_cast<double>(node->top),
                             static_cast<double>(node->right) - node->left,
                             static_cast<double>(node->bottom) - node->top};
            RectD part;
            if (!RectD::Intersect(part, rect, bounds))
                continue;
            const CAutoStencilClip hookClip(held, whole, part);
            hook();
        }
    };

    // Drawing order: every look's client part, then every look's non-client parts, then the
    // overlay hook, then label text with the children, and last the custom hook. Children
    // therefore land over label text and under DrawCustom.
    forEachShownLook([&](std::int32_t, LLook* look) { if (look) look->DrawClientPart(renderer, local); });
    forEachShownLook([&](std::int32_t, LLook* look) { if (look) look->DrawNonClientParts(renderer, local); });
    forEachDirtyRect([&] { DrawOverlay(renderer); });
    forEachShownLook(
        [&](std::int32_t index, LLook* look)
        {
            if (look)
            {
                // When text follows scroll, the label is drawn shifted by the scroll offset
                // converted to whole pixels.
                const LongPair offset =
                    m_textFollowsScroll ? ToLongPair({m_scrollOffset.x, m_scrollOffset.y}) : LongPair{0, 0};
                look->DrawLabelText(renderer, local, PointL{offset.first, offset.second});
            }
            // Children are painted inside each shown look's pass, framed by that look's client
            // rect and drawn at that look's opacity.
            if (m_children.GetCount() > 0)
                PaintChildren(renderer, dirty, index, unclipped);
        });
    forEachDirtyRect([&] { DrawCustom(renderer); });

    // The clipped children were painted above. Direct children that don't clip to this control and
    // are shown are appended in z order for the second pass.
    for (std::uint32_t i = 0; i < m_children.GetCount(); ++i)
    {
        const RCPtr<LControl>& child = m_children.GetAt(i, ChildControlList::kZOrder);
        if (!ClipsToParent(*child) && Shown(*child))
            unclipped.Add(child);
    }
    return QK_OK;
}

// Starts decoding images for the looks with opacity above zero, then recurses only into children
// that overlap the visible part of the content. A hidden control ends the walk below it.
void LControl::StartDecodingShownImages() const
{
    if (!Shown(*this))
        return;
    for (std::uint32_t i = 0; i < m_looks.GetCount() && i < m_lookOpacities.size(); ++i)
        if (m_lookOpacities[i] > 0.0f)
            if (const LLook* look = m_looks.GetAt(i)->Get())
                look->StartDecoding();
    // Children scrolled out of sight (rows of a long list) are left for when they show.
    const RectD own{m_scrollOffset.x, m_scrollOffset.y, m_bounds.width, m_bounds.height};
    for (std::uint32_t i = 0; i < m_children.GetCount(); ++i)
    {
        const LControl& child = *m_children.GetAt(i, ChildControlList::kZOrder);
        RectD overlap;
        if (RectD::Intersect(overlap, child.m_bounds, own))
            child.StartDecodingShownImages();
    }
}

// lookIndex picks the look whose client rect frames the children; with an index out of range, the
// whole bounds are used. Children are taken in z order as runs with DockedAxes value 0, then 1,
// then 2.
void LControl::PaintChildren(LRenderer& renderer, const RectRegion& dirty, std::int32_t lookIndex,
                             RCPtrArray<LControl>& unclipped)
{
    const std::uint32_t count = m_children.GetCount();
    if (count == 0)
        return;
    const RCPtr<LRenderer> held(&renderer);
    const LLook* look = lookIndex >= 0 && static_cast<std::uint32_t>(lookIndex) < m_looks.GetCount()
                            ? m_looks.GetAt(static_cast<std::uint32_t>(lookIndex))->Get()
                            : nullptr;
    const RectD client = look ? look->GetClientRect().ToRectDouble() : RectD{0.0, 0.0, m_bounds.width, m_bounds.height};
    RectD overlap;
    // When the client rect misses the clip, the runs for 0 and 1 are not painted, but their
    // unclipped descendants are still queued.
    const bool clientShows = RectD::Intersect(overlap, client, renderer.GetClipRect());
    ClipDescription content;
    content.flavor = ClipDescription::kTranslation;
    content.offset = {-m_scrollOffset.x, -m_scrollOffset.y};

    // One cursor through the z order: each run ends at the first child that is not its own.
    std::uint32_t cursor = 0;
    // Starts at the shared cursor and advances while children clip to this control and carry the
    // given DockedAxes value. The cursor only moves forward, so every child is reached only when
    // children are ordered 0, 1, 2 in the z order. Example: values 0,0,1,2 give runs [0,2), [2,3)
    // and [3,4). An unclipped child ends every run.
    const auto runEnd = [&](std::int32_t dockedAxes)
    {
        std::uint32_t end = cursor;
        while (end < count)
        {
            const LControl& child = *m_children.GetAt(end, ChildControlList::kZOrder);
            if (!ClipsToParent(child) || DockedAxes(child) != dockedAxes)
                break;
            ++end;
        }
        return end;
    };
    const auto paintRange = [&](std::uint32_t end)
    {
        for (; cursor < end; ++cursor)
        {
            const RCPtr<LControl> child = m_children.GetAt(cursor, ChildControlList::kZOrder);
            child->Paint(renderer, dirty, unclipped, false);
        }
    };

    for (std::int32_t dockedAxes = 0; dockedAxes < 2; ++dockedAxes)
    {
        const std::uint32_t end = runEnd(dockedAxes);
        if (end == cursor)
            continue;
        if (!clientShows)
        {
            for (; cursor < end; ++cursor)
            {
                const RCPtr<LControl> child = m_children.GetAt(cursor, ChildControlList::kZOrder);
                if (child->m_unclippedCount > 0)
                    child->CollectUnclippedDescendants(unclipped, true, false);
            }
            continue;
        }
        // Runs 0 and 1 are stencil-clipped to the client rect and moved by minus the scroll
        // offset. Both settings are scoped to this run.
        const CAutoStencilClip clip(held, client, client);
        const CAutoClip scroll(held, content);
        paintRange(end);
    }
    // Run 2 is translated to the client origin minus the scroll offset. It is not stencil-clipped
    // to the client rect and is painted even when the client rect misses the clip.
    const std::uint32_t end = runEnd(2);
    if (end > cursor)
    {
        ClipDescription fixed;
        fixed.flavor = ClipDescription::kTranslation;
        fixed.offset = {client.x - m_scrollOffset.x, client.y - m_scrollOffset.y};
        const CAutoClip translation(held, fixed);
        paintRange(end);
    }
}

// Depth-first, in z order. Self is added when includeSelf is set, the control doesn't clip to its
// parent, and it is shown (if onlyVisible). With onlyVisible, a hidden control stops the walk
// below it. Returns how many controls were added.
std::int32_t LControl::CollectUnclippedDescendants(RCPtrArray<LControl>& list, bool onlyVisible, bool includeSelf)
{
    std::int32_t added = 0;
    const bool shown = Shown(*this);
    if (includeSelf && !ClipsToParent(*this) && (!onlyVisible || shown))
    {
        list.Add(RCPtr<LControl>(this));
        ++added;
    }
    if (onlyVisible && !shown)
        return added;
    for (std::uint32_t i = 0; i < m_children.GetCount(); ++i)
    {
        const RCPtr<LControl>& child = m_children.GetAt(i, ChildControlList::kZOrder);
        // A clipped subtree without unclipped controls has nothing to add.
        if (ClipsToParent(*child) && child->m_unclippedCount <= 0)
            continue;
        added += child->CollectUnclippedDescendants(list, onlyVisible, true);
    }
    return added;
}

// 2. Invalidation -----------------------------------------------------------------------------------

void LControl::InvalidateWhole()
{
    // The flag passed is whether this control clips to its parent, so an unclipped control's area
    // is not cut by its ancestors on the way up.
    Invalidate(RectD{0.0, 0.0, m_bounds.width, m_bounds.height}, ClipsToParent(*this));
}

// Adds the areas of unclipped descendants, which can reach past this control's own bounds.
void LControl::InvalidateWithUnclippedDescendants()
{
    InvalidateWhole();
    if (m_unclippedCount > 0)
        InvalidateUnclippedDescendants();
}

// With no unclipped descendants, only this control is invalidated, and only if it is itself
// unclipped. Otherwise each shown unclipped control in the subtree, this one included, invalidates
// its whole area, last collected first.
void LControl::InvalidateUnclippedDescendants()
{
    if (m_unclippedCount <= 0)
    {
        if (!ClipsToParent(*this))
            Invalidate(RectD{0.0, 0.0, m_bounds.width, m_bounds.height}, false);
        return;
    }
    RCPtrArray<LControl> list;
    CollectUnclippedDescendants(list, true, true);
    for (std::uint32_t i = list.GetCount(); i-- > 0;)
        (*list.GetAt(i))->InvalidateWhole();
}

void LControl::Invalidate(const RectD& rect, bool clip)
{
    // Only a tree's top control hands the area on, to its root window: a tree without one (a
    // tree still being built, or one taken out) takes nothing, which is known without placing
    // the area level by level.
    if (!GetRootWindowLink())
        return;
    // The area's place in the root is passed up unchanged. The local copy travels up separately so
    // that each clipping level can cut it.
    PointD origin;
    GetPositionInRoot(origin);
    PropagateInvalidate(RectD{rect.x + origin.x, rect.y + origin.y, rect.width, rect.height}, clip, rect);
}

// Walks from a control to its top. While clip is on, each clipping control cuts the area to its
// bounds; the first unclipped control turns clipping off for the rest of the walk. The top control
// hands the root rect, cut to the area when still clipping, to its root window.
void LControl::PropagateInvalidate(const RectD& rootRect, bool clip, const RectD& localRect)
{
    // A hidden control anywhere on the way up drops the invalidation.
    if (!Shown(*this))
        return;
    RectD area = localRect;
    if (clip && ClipsToParent(*this))
    {
        if (!RectD::Intersect(area, localRect, RectD{0.0, 0.0, m_bounds.width, m_bounds.height}))
            return;
    }
    else
    {
        clip = false;
    }
    if (m_parent)
    {
        const RectD client = m_parent->GetLookClientRect(-1);
        // Moves the area into the parent's coordinates: add own position, subtract the parent's
        // scroll, add the parent's client origin. Example: a child at x 10 in a parent scrolled 30
        // with client x 5 maps local x 0 to parent x -15.
        area.x += m_bounds.x - m_parent->m_scrollOffset.x + client.x;
        area.y += m_bounds.y - m_parent->m_scrollOffset.y + client.y;
        m_parent->PropagateInvalidate(rootRect, clip, area);
        return;
    }
    // A top control without a root window has nowhere to hand the area, so it is dropped.
    if (!m_rootWindow)
        return;
    RectD handed = rootRect;
    if (clip)
    {
        area.x += m_bounds.x;
        area.y += m_bounds.y;
        if (!RectD::Intersect(handed, rootRect, area))
            return;
    }
    m_rootWindow->InvalidateRect(handed);
}

// 3. Hit testing --------------------------------------------------------------------------------------

std::int32_t LControl::GetEffectiveDepth() const
{
    // The highest z order among the unclipped controls on the chain from this control to its top,
    // or kNoDepth if none is unclipped. Example: this control clipped, its parent unclipped at 3,
    // the grandparent unclipped at 1: the result is 3.
    std::int32_t depth = kNoDepth;
    for (const LControl* control = this; control; control = control->m_parent.Get())
        if (!ClipsToParent(*control))
            depth = std::max(depth, ZOrderOf(*control));
    return depth;
}

std::uint32_t LControl::GetLookColorAtPoint(const PointD& point, std::int32_t index)
{
    // An index out of range falls back to the current look. With no look the result is kOutside.
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_looks.GetCount())
        index = GetCurrentLookIndex();
    const LLook* look = index >= 0 ? m_looks.GetAt(static_cast<std::uint32_t>(index))->Get() : nullptr;
    if (!look)
        return LVisualPart::kOutside;
    // Floored rather than rounded, so every point inside a pixel maps to it. Example: 3.7 maps to
    // 3 and -0.2 to -1.
    const LongPair pixel = ToLongPair({std::floor(point.x), std::floor(point.y)});
    return look->GetColorAtPoint(PointL{pixel.first, pixel.second});
}

// The point counts as opaque when any look with opacity above zero has a nonzero top byte there.
// With no such look, the point is transparent.
bool LControl::IsTransparentAtPoint(const PointD& point)
{
    for (std::uint32_t i = 0; i < m_looks.GetCount() && i < m_lookOpacities.size(); ++i)
        if (m_lookOpacities[i] > 0.0f && (GetLookColorAtPoint(point, static_cast<std::int32_t>(i)) >> 24) != 0)
            return false;
    return true;
}

bool LControl::ContainsPoint(const PointD& point)
{
    // Rounded half away from zero before testing. Example with width 100: x 99.4 becomes 99
    // (inside), 99.5 becomes 100 (outside), -0.5 becomes -1 (outside).
    const double x = RoundHalfAway(point.x);
    const double y = RoundHalfAway(point.y);
    return x >= 0.0 && y >= 0.0 && x < m_bounds.width && y < m_bounds.height;
}

// Needs m_parent; FindControlAtPoint checks for it first. The point in this control's coordinates
// is moved into the parent's client coordinates and tested against the client size.
bool LControl::PointInParentClient(const PointL& point) const
{
    // Child bounds are in the parent's client coordinates: the client area starts at 0 there.
    const RectD client = m_parent->GetLookClientRect(-1);
    const double x = point.x + RoundHalfAway(m_bounds.x) - m_parent->m_scrollOffset.x;
    const double y = point.y + RoundHalfAway(m_bounds.y) - m_parent->m_scrollOffset.y;
    return x >= 0.0 && y >= 0.0 && x < client.width && y < client.height;
}

// point is in this control's coordinates. On entry depth holds the depth to beat; on a hit,
// control, local and depth describe the deepest control found. Children are asked top to bottom
// before the control itself.
QKRESULT LControl::FindControlAtPoint(RCPtr<LControl>& control, const PointL& point, bool inClient, PointL& local,
                                      std::int32_t& depth)
{
    control = nullptr;
    if (!Shown(*this))
        return QK_FALSE;
    const PointD here{static_cast<double>(point.x), static_cast<double>(point.y)};
    const bool contains = ContainsPoint(here);
    // A point outside the bounds can still hit an unclipped descendant lying outside them, so the
    // search stops only when there are none.
    if (!contains && m_unclippedCount <= 0)
        return QK_FALSE;
    const RCPtr<LControl> self = GetRefCount() > 0 ? RCPtr<LControl>(this) : nullptr;
    // Each child search starts from the caller's depth, not from the best found so far, so every
    // child's answer is compared here.
    const std::int32_t incoming = depth;

    RCPtr<LControl> hit;
    PointL hitPoint;
    std::int32_t hitDepth = incoming;
    const std::uint32_t count = m_children.GetCount();
    // Children are searched once for each look with opacity above zero, using that look's client
    // rect. The loop does not run at all without children.
    for (std::uint32_t look = 0; count > 0 && look < m_looks.GetCount() && look < m_lookOpacities.size(); ++look)
    {
        if (!(m_lookOpacities[look] > 0.0f))
            continue;
        const RectD client = GetLookClientRect(static_cast<std::int32_t>(look));
        const bool inside = here.x >= client.x && here.y >= client.y && here.x < client.x + client.width &&
                            here.y < client.y + client.height;
        const LongPair scroll = ToLongPair({m_scrollOffset.x, m_scrollOffset.y});
        // Content coordinates: subtract the client origin, then add the scroll. Example: point x
        // 50, client x 5 and scroll 100 give 145, which is x 5 in a child at 140.
        const std::int64_t contentX = std::int64_t{point.x} - static_cast<std::int64_t>(client.x) + scroll.first;
        const std::int64_t contentY = std::int64_t{point.y} - static_cast<std::int64_t>(client.y) + scroll.second;
        for (std::uint32_t i = count; i-- > 0;)
        {
            const RCPtr<LControl> child = m_children.GetAt(i, ChildControlList::kZOrder);
            // Before any hit, a child is asked when its DockedAxes value is 2, or the point is in
            // this control and its client area with inClient set, or the child has an effective
            // depth. After a hit, only unclipped children or those with unclipped descendants are
            // asked, since only they can return a deeper hit.
            const bool ask = (!hit && (DockedAxes(*child) == 2 || (contains && inClient && inside) ||
                                       child->GetEffectiveDepth() > kNoDepth)) ||
                             !ClipsToParent(*child) || child->m_unclippedCount > 0;
            if (!ask)
                continue;
            const LongPair position = ToLongPair({child->m_bounds.x, child->m_bounds.y});
            const LongPair childPoint = ToLongPair({static_cast<double>(contentX - position.first),
                                                    static_cast<double>(contentY - position.second)});
            RCPtr<LControl> found;
            PointL foundPoint;
            std::int32_t foundDepth = incoming;
            // inClient reaches a child only when the point also lies inside this control's bounds.
            if (child->FindControlAtPoint(found, PointL{childPoint.first, childPoint.second}, inClient && contains,
                                          foundPoint, foundDepth) != QK_OK ||
                !found)
                continue;
            // Equal depths keep the earlier hit: the child higher in the z order.
            if (!hit || foundDepth > hitDepth)
            {
                hit = found;
                hitPoint = foundPoint;
                hitDepth = foundDepth;
            }
        }
    }
    if (hit)
    {
        control = hit;
        local = hitPoint;
        depth = hitDepth;
        return QK_OK;
    }

    // This control can be the hit itself only when it contains the point, is not excluded from hit
    // testing, and is opaque there.
    if (!contains || m_excludedFromHitTest || IsTransparentAtPoint(here))
        return QK_FALSE;
    // A clipping child with a DockedAxes value other than 2 must also have the point inside its
    // parent's client area.
    if (m_parent && ClipsToParent(*this) && DockedAxes(*this) != 2 && !PointInParentClient(point))
        return QK_FALSE;
    const std::int32_t own = GetEffectiveDepth();
    // Its own depth must beat the incoming one; a control with no depth wins only with inClient.
    // Example: incoming kNoDepth and own kNoDepth give a hit with inClient and a miss without it.
    if (!(own > incoming || (own == kNoDepth && inClient)))
        return QK_FALSE;
    control = RCPtr<LControl>(this);
    local = point;
    depth = own;
    return QK_OK;
}

} // namespace QK
