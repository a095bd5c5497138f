/*
 * Collects quads and gathers them into batches by texture group, moving a quad to an earlier batch
 * only when no later batch overlaps it. Quads, runs and batches refer to each other by index, so
 * the links survive when the vectors grow. Adding a quad only updates these lists and marks the
 * result stale; the indices and commands are rebuilt when next asked for.
 */
#include "engine/render/DrawList2D.h"

#include <cmath>
#include <limits>

namespace Engine {

// Narrows down in three steps, from the batch's box to each run's box to single quads, since a
// large box may overlap where none of its quads does.
bool DrawList2D::Overlaps(const Batch& batch, const Bounds& bounds) const {
    if (!batch.bounds.Overlaps(bounds)) return false;
    // Newest first: a quad mostly lies on what was added just before it.
    for (int r = batch.lastRun; r >= 0; r = runs_[std::size_t(r)].previous) {
        const Run& run = runs_[std::size_t(r)];
        if (!run.bounds.Overlaps(bounds)) continue;
        int q = run.first;
        for (int i = 0; i < run.count; ++i, q = quads_[std::size_t(q)].next)
            if (quads_[std::size_t(q)].bounds.Overlaps(bounds)) return true;
    }
    return false;
}

void DrawList2D::AddQuad(const Vector2 corners[4], const Vector2 uvs[4], const Color& color,
                         const Texture2D* texture) {
    for (int i = 0; i < 4; ++i) vertices_.push_back({corners[i], uvs[i], color});
    Bounds b{glm::min(glm::min(corners[0], corners[1]), glm::min(corners[2], corners[3])),
             glm::max(glm::max(corners[0], corners[1]), glm::max(corners[2], corners[3]))};
    // A corner that is not a number could land anywhere: such a quad keeps its place.
    if (!std::isfinite(b.lo.x + b.lo.y + b.hi.x + b.hi.y))
        b = {Vector2(-std::numeric_limits<float>::infinity()),
             Vector2(std::numeric_limits<float>::infinity())};

    // The earliest batch of this texture that no later batch stands in the way of: everything
    // drawn after the quad's new place and added before it lies apart from it.
    const void* group = groupOf_ ? groupOf_(texture) : nullptr;
    if (!group) group = texture;
    int target = -1;
    for (int i = int(batches_.size()) - 1; i >= 0; --i) {
        const Batch& batch = batches_[std::size_t(i)];
        if (batch.group == group) target = i;
        // The group is compared before this test because a quad may join the very batch it
        // overlaps: it is appended there and still drawn last. With batches A then B, a new A quad
        // clear of B joins A; one that overlaps B starts a third batch.
        if (Overlaps(batch, b)) break;
    }
    const int quad = int(quads_.size());
    // The quad's index must match its place in quadTextures_ and its four vertices from 4 * index,
    // so all three grow together.
    quads_.push_back({b, -1});
    quadTextures_.push_back(texture);
    auto merge = [](const Bounds& a, const Bounds& b) -> Bounds {
        return {glm::min(a.lo, b.lo), glm::max(a.hi, b.hi)};
    };
    if (target < 0) {
        target = int(batches_.size());
        batches_.push_back({group, b, quad, quad, int(runs_.size()), int(runs_.size())});
        runs_.push_back({b, quad, 1, -1, -1});
    } else {
        Batch& batch = batches_[std::size_t(target)];
        quads_[std::size_t(batch.last)].next = quad;
        batch.last = quad;
        batch.bounds = merge(batch.bounds, b);
        Run& run = runs_[std::size_t(batch.lastRun)];
        // A run takes only quads added back to back, up to the limit: 17 in a row make runs of 16
        // and 1.
        if (lastBatch_ == target && run.count < kRunQuads) {
            run.bounds = merge(run.bounds, b);
            ++run.count;
        } else {
            const int previous = batch.lastRun;
            // Both links are set before the push_back, which may move runs_ and leave `run`
            // dangling.
            run.next = batch.lastRun = int(runs_.size());
            runs_.push_back({b, quad, 1, -1, previous});
        }
    }
    lastBatch_ = target;
    finished_ = false;
}

void DrawList2D::AddRect(const Rect& r, const Rect& uv, const Color& color, const Texture2D* texture) {
    Vector2 corners[4] = {
        {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    Vector2 uvs[4] = {
        {uv.x, uv.y}, {uv.x, uv.y + uv.height}, {uv.x + uv.width, uv.y + uv.height}, {uv.x + uv.width, uv.y}};
    AddQuad(corners, uvs, color, texture);
}

void DrawList2D::Finish() const {
    if (finished_) return;
    indices_.clear();
    commands_.clear();
    for (const Batch& batch : batches_) {
        DrawCommand2D cmd{quadTextures_[std::size_t(batch.first)], batch.group,
                          std::uint32_t(indices_.size()), 0};
        for (int q = batch.first; q >= 0; q = quads_[std::size_t(q)].next) {
            // Two triangles share the diagonal from corner 0 to corner 2: quad 2 gives 8, 9, 10
            // and 8, 10, 11.
            const auto base = std::uint32_t(q) * 4;
            indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        cmd.indexCount = std::uint32_t(indices_.size()) - cmd.firstIndex;
        commands_.push_back(cmd);
    }
    finished_ = true;
}

// Affects only quads added afterwards, since each quad's group is settled in AddQuad.
void DrawList2D::SetTextureGroups(std::function<const void*(const Texture2D*)> groupOf) {
    groupOf_ = std::move(groupOf);
}

void DrawList2D::Clear() {
    vertices_.clear();
    quads_.clear();
    quadTextures_.clear();
    runs_.clear();
    batches_.clear();
    lastBatch_ = -1;
    indices_.clear();
    commands_.clear();
    // No batches and no commands already agree, so there is nothing to rebuild.
    finished_ = true;
}

}  // namespace Engine
