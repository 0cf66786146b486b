/*
 * Bakes floor triangles and obstacle outlines into a navigation mesh, stores it as a self-checking
 * byte blob, and answers position and path queries on it. BakeNavMesh runs the Recast stages in
 * sequence and wraps the Detour tile in a 16-byte header. NavMeshData::FromBytes is the way back:
 * it checks header, hash and tile contents before Detour sees them. One loaded mesh is current for
 * the process, and the NavMesh queries forward to it, failing when there is none. LoadLevelNavMesh
 * sets it, and the level's unloading or an engine reset drops it.
 */
#include "engine/nav/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/ResetRegistry.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

constexpr std::uint32_t kBlobMagic = 0x5641'4E54;  // "TNAV" little-endian
constexpr std::uint32_t kBlobVersion = 1;
constexpr std::size_t kBlobHeader = 16;
constexpr int kMaxPathPolys = 512;
constexpr int kMaxCorners = 256;
// 16,777,216 cells, which is a floor of about 410 by 410 units at a cell size of 0.1.
constexpr long long kMaxGridCells = 16LL * 1024 * 1024;
// Recast marks walkable spans with its own id; Detour polygons carry our area index instead.
constexpr unsigned char kRecastWalkable = RC_WALKABLE_AREA;

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// FNV-1a relies on the product wrapping modulo 2^32, which unsigned arithmetic guarantees. An
// empty body hashes to the start value.
std::uint32_t Fnv1a(const std::uint8_t* data, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 16777619u;
    }
    return h;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t GetU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Detour trusts its tile data completely; a damaged blob would read out of bounds. Check every count and
// index it follows before handing the data over.
bool ValidateTile(const std::uint8_t* data, std::size_t size, std::string* error) {
    if (size < sizeof(dtMeshHeader)) return SetError(error, "navmesh tile too small"), false;
    dtMeshHeader h;
    std::memcpy(&h, data, sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION)
        return SetError(error, "navmesh tile has a wrong magic or version"), false;
    // The cap of 1,048,576 keeps the size sums below well inside int: that many vertices of 12
    // bytes make 12,582,912.
    const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
    for (int c : counts)
        if (c < 0 || c > (1 << 20)) return SetError(error, "navmesh tile count out of range"), false;
    // The detail loop below reads polygon i for detail mesh i, which holds only if both counts
    // agree.
    if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount || h.detailMeshCount != h.polyCount)
        return SetError(error, "navmesh tile layout not supported"), false;
    // Sections follow one another in Detour's order, each padded to 4 bytes. Demanding the exact
    // size lets the code below find sections by counting from either end.
    const long long need = dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(int(sizeof(float)) * 3 * h.vertCount) +
                           dtAlign4(int(sizeof(dtPoly)) * h.polyCount) +
                           dtAlign4(int(sizeof(dtLink)) * h.maxLinkCount) +
                           dtAlign4(int(sizeof(dtPolyDetail)) * h.detailMeshCount) +
                           dtAlign4(int(sizeof(float)) * 3 * h.detailVertCount) +
                           dtAlign4(4 * h.detailTriCount) + dtAlign4(int(sizeof(dtBVNode)) * h.bvNodeCount);
    if (need != static_cast<long long>(size))
        return SetError(error, "navmesh tile size does not match"), false;

    const std::uint8_t* p = data + dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(sizeof(float) * 3 * h.vertCount);
    for (int i = 0; i < h.polyCount; ++i) {
        dtPoly poly;
        std::memcpy(&poly, p + i * sizeof(dtPoly), sizeof poly);
        if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON)
            return SetError(error, "navmesh polygon has a bad vertex count"), false;
        for (int v = 0; v < poly.vertCount; ++v) {
            if (poly.verts[v] >= h.vertCount)
                return SetError(error, "navmesh polygon vertex out of range"), false;
            const unsigned short nei = poly.neis[v];
            // Neighbours are stored as index plus one, with 0 for none, so nei may equal
            // polyCount: of 10 polygons, 10 names polygon 9. Values with DT_EXT_LINK mark tile
            // borders and are no index.
            if (!(nei & DT_EXT_LINK) && nei > h.polyCount)
                return SetError(error, "navmesh polygon neighbour out of range"), false;
        }
    }
    p += dtAlign4(sizeof(dtPoly) * h.polyCount) + dtAlign4(sizeof(dtLink) * h.maxLinkCount);
    for (int i = 0; i < h.detailMeshCount; ++i) {
        dtPolyDetail d;
        std::memcpy(&d, p + i * sizeof(dtPolyDetail), sizeof d);
        dtPoly poly;
        std::memcpy(&poly,
                    data + dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(sizeof(float) * 3 * h.vertCount) +
                        i * sizeof(dtPoly),
                    sizeof poly);
        // Added in 64 bits, since a base near the 32-bit limit would wrap to a small sum and pass.
        if (std::uint64_t(d.vertBase) + d.vertCount > std::uint64_t(h.detailVertCount) ||
            std::uint64_t(d.triBase) + d.triCount > std::uint64_t(h.detailTriCount))
            return SetError(error, "navmesh detail mesh out of range"), false;
        const std::uint8_t* tris =
            data + need - dtAlign4(int(sizeof(dtBVNode)) * h.bvNodeCount) - dtAlign4(4 * h.detailTriCount);
        // A triangle is three vertex indices and a flag byte. Indices below poly.vertCount mean
        // the polygon's own vertices, the rest its detail vertices: with 4 and 2 of them, 0 to 5
        // are valid.
        for (unsigned t = 0; t < d.triCount; ++t)
            for (int k = 0; k < 3; ++k)
                if (tris[(d.triBase + t) * 4 + k] >= poly.vertCount + d.vertCount)
                    return SetError(error, "navmesh detail triangle out of range"), false;
    }
    const std::uint8_t* bv = data + need - dtAlign4(int(sizeof(dtBVNode)) * h.bvNodeCount);
    for (int i = 0; i < h.bvNodeCount; ++i) {
        dtBVNode n;
        std::memcpy(&n, bv + i * sizeof(dtBVNode), sizeof n);
        // Leaves hold a polygon index; inner nodes a negative escape offset within the tree.
        if (n.i >= 0 ? n.i >= h.polyCount : i - n.i > h.bvNodeCount)
            return SetError(error, "navmesh bounding tree out of range"), false;
    }
    return true;
}

float Dist(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(a - b);
}

// Convex hull (x/z) of a point set, counter-clockwise seen from above, as Recast wants for area marking.
std::vector<glm::vec2> HullXZ(const std::vector<glm::vec3>& pts) {
    std::vector<glm::vec2> p;
    for (const auto& v : pts) p.emplace_back(v.x, v.z);
    std::sort(p.begin(), p.end(),
              [](const glm::vec2& a, const glm::vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3) return p;
    auto cross = [](const glm::vec2& o, const glm::vec2& a, const glm::vec2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // Monotone chain: the first loop builds the lower chain from left to right, the second the
    // upper one back to the start. A turn of zero or less pops the last point, which also removes
    // points on a straight edge.
    std::vector<glm::vec2> h(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // t stops the second loop from popping into the finished lower chain.
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The start point was added again at the end: a unit square gives five entries, trimmed to
    // four.
    h.resize(k - 1);
    return h;
}

// Owns the stages' buffers, so the many early returns in BakeNavMesh free whatever has been
// allocated; stages not reached are still null, which Recast's free functions accept.
struct RecastScratch {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~RecastScratch() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

std::shared_ptr<NavMeshData>& CurrentData() {
    static std::shared_ptr<NavMeshData> data;
    return data;
}
std::string& CurrentName() {
    static std::string name;
    return name;
}

TAMBLE_REGISTER_RESET("engine.nav.mesh", [] {
    CurrentData().reset();
    CurrentName().clear();
});

}  // namespace

float NavMeshPath::Length() const {
    float len = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i) len += Dist(corners[i - 1], corners[i]);
    return len;
}

bool BakeNavMesh(const NavGeometry& geometry, std::vector<std::uint8_t>& out, std::string* error,
                 const NavBakeSettings& s) {
    // out is filled only at the very end, so it stays empty on failure.
    out.clear();
    const int nverts = static_cast<int>(geometry.floorVerts.size());
    const int ntris = static_cast<int>(geometry.floorTris.size() / 3);
    if (ntris == 0 || nverts == 0) return SetError(error, "no walkable floor"), false;
    for (int idx : geometry.floorTris)
        if (idx < 0 || idx >= nverts) return SetError(error, "floor triangle index out of range"), false;
    if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f) || !(s.agentHeight > 0.0f) || s.agentRadius < 0.0f)
        return SetError(error, "bad bake settings"), false;

    std::vector<float> verts(nverts * 3);
    for (int i = 0; i < nverts; ++i) {
        verts[i * 3 + 0] = geometry.floorVerts[i].x;
        verts[i * 3 + 1] = geometry.floorVerts[i].y;
        verts[i * 3 + 2] = geometry.floorVerts[i].z;
    }
    for (float f : verts)
        if (!std::isfinite(f)) return SetError(error, "floor vertex not finite"), false;

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Rounded to the strict side: headroom and radius up, climb down. The defaults give 1.8 / 0.05
    // = 36, 0.3 / 0.05 = 6 and 0.3 / 0.1 = 3 cells.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Counted in cells: at a cell size of 0.1, 64 cells are 0.64 square units, below which an
    // isolated region is dropped.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
    // A flat floor has no height of its own; the margin gives the heightfield room, with the
    // agent's height left free on top. A floor at y = 0 spans -1 to 2.8 with the defaults.
    cfg.bmin[1] -= 1.0f;
    cfg.bmax[1] += s.agentHeight + 1.0f;
    cfg.borderSize = 0;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width <= 0 || cfg.height <= 0 || static_cast<long long>(cfg.width) * cfg.height > kMaxGridCells)
        return SetError(error, "walkable floor too large to bake"), false;

    rcContext ctx(false);
    RecastScratch r;
    r.solid = rcAllocHeightfield();
    if (!r.solid ||
        !rcCreateHeightfield(&ctx, *r.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return SetError(error, "heightfield allocation failed"), false;
    std::vector<unsigned char> areas(ntris, 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, geometry.floorTris.data(),
                            ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, geometry.floorTris.data(), areas.data(), ntris,
                              *r.solid, cfg.walkableClimb))
        return SetError(error, "rasterising the floor failed"), false;
    // Order matters: this filter can turn spans walkable again, so it has to run before the two
    // that rule out ledges and low ceilings.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *r.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *r.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *r.solid);

    r.chf = rcAllocCompactHeightfield();
    if (!r.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *r.solid, *r.chf))
        return SetError(error, "compact heightfield failed"), false;

    // Obstacles cut the floor before erosion, so the agent radius widens the cut as well as the outer edge.
    for (const auto& obstacle : geometry.obstacles) {
        if (obstacle.empty()) continue;
        std::vector<glm::vec2> hull = HullXZ(obstacle);
        // A hull without area in x/z, such as that of an upright sheet of zero thickness, cuts
        // nothing.
        if (hull.size() < 3) continue;
        // The blocked range starts one agent height below the obstacle. With 1.8, a bottom at y =
        // 1.5 gives -0.3 and blocks a floor at 0; a bottom at 2 gives 0.2 and leaves it walkable.
        float ymin = std::numeric_limits<float>::max(), ymax = std::numeric_limits<float>::lowest();
        for (const auto& v : obstacle) ymin = std::min(ymin, v.y), ymax = std::max(ymax, v.y);
        std::vector<float> poly;
        for (const auto& v : hull) poly.insert(poly.end(), {v.x, 0.0f, v.y});
        // A floor under anything that reaches below head height is blocked.
        rcMarkConvexPolyArea(&ctx, poly.data(), static_cast<int>(hull.size()), ymin - s.agentHeight, ymax,
                             RC_NULL_AREA, *r.chf);
    }

    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *r.chf))
        return SetError(error, "erosion failed"), false;
    // The regions are grown from this distance field, and the field has to see the eroded areas,
    // so the order is fixed.
    if (!rcBuildDistanceField(&ctx, *r.chf)) return SetError(error, "distance field failed"), false;
    if (!rcBuildRegions(&ctx, *r.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return SetError(error, "regions failed"), false;
    r.cset = rcAllocContourSet();
    if (!r.cset || !rcBuildContours(&ctx, *r.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *r.cset))
        return SetError(error, "contours failed"), false;
    r.pmesh = rcAllocPolyMesh();
    if (!r.pmesh || !rcBuildPolyMesh(&ctx, *r.cset, cfg.maxVertsPerPoly, *r.pmesh))
        return SetError(error, "polygon mesh failed"), false;
    // Samples heights from chf, which must therefore live until here.
    r.dmesh = rcAllocPolyMeshDetail();
    if (!r.dmesh || !rcBuildPolyMeshDetail(&ctx, *r.pmesh, *r.chf, cfg.detailSampleDist,
                                           cfg.detailSampleMaxError, *r.dmesh))
        return SetError(error, "detail mesh failed"), false;

    std::vector<std::uint8_t> tile;
    if (r.pmesh->npolys > 0) {
        if (r.pmesh->nverts >= 0xffff) return SetError(error, "navmesh has too many vertices"), false;
        for (int i = 0; i < r.pmesh->npolys; ++i) {
            // Read before the next line overwrites the area. The flag is what a query filter
            // tests: area 0 gives flag 1, and a polygon with flag 0 matches no mask.
            const bool walk = r.pmesh->areas[i] == kRecastWalkable;
            r.pmesh->areas[i] = static_cast<unsigned char>(NavMesh::kWalkableArea);
            r.pmesh->flags[i] = walk ? static_cast<unsigned short>(1u << NavMesh::kWalkableArea) : 0;
        }
        dtNavMeshCreateParams p{};
        p.verts = r.pmesh->verts;
        p.vertCount = r.pmesh->nverts;
        p.polys = r.pmesh->polys;
        p.polyAreas = r.pmesh->areas;
        p.polyFlags = r.pmesh->flags;
        p.polyCount = r.pmesh->npolys;
        p.nvp = r.pmesh->nvp;
        p.detailMeshes = r.dmesh->meshes;
        p.detailVerts = r.dmesh->verts;
        p.detailVertsCount = r.dmesh->nverts;
        p.detailTris = r.dmesh->tris;
        p.detailTriCount = r.dmesh->ntris;
        p.walkableHeight = s.agentHeight;
        p.walkableRadius = s.agentRadius;
        p.walkableClimb = s.agentMaxClimb;
        rcVcopy(p.bmin, r.pmesh->bmin);
        rcVcopy(p.bmax, r.pmesh->bmax);
        // Recast puts the surface one cell above the floor it voxelised; lower it back onto the floor.
        p.bmin[1] -= cfg.ch;
        p.bmax[1] -= cfg.ch;
        // Detail vertices are in world units and need lowering one by one; the polygon vertices
        // are cell counts from bmin and moved with it above.
        for (int i = 0; i < r.dmesh->nverts; ++i) r.dmesh->verts[i * 3 + 1] -= cfg.ch;
        p.cs = cfg.cs;
        p.ch = cfg.ch;
        p.buildBvTree = true;
        unsigned char* data = nullptr;
        int dataSize = 0;
        if (!dtCreateNavMeshData(&p, &data, &dataSize)) return SetError(error, "detour data failed"), false;
        // The buffer belongs to Detour's allocator, so it is copied and given back with dtFree.
        tile.assign(data, data + dataSize);
        dtFree(data);
    }
    // An empty tile (floor wholly covered) is stored as a zero-length body: a mesh that answers nothing.
    PutU32(out, kBlobMagic);
    PutU32(out, kBlobVersion);
    PutU32(out, static_cast<std::uint32_t>(tile.size()));
    PutU32(out, Fnv1a(tile.data(), tile.size()));
    out.insert(out.end(), tile.begin(), tile.end());
    return true;
}

// The query points at the mesh, so it is freed first.
NavMeshData::~NavMeshData() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

// Returns null with a reason in *error for a refused blob. Each check relies on the ones before:
// the size test may subtract the header because the blob is known to be that long, and the hash
// reads just the bytes the size has confirmed.
std::shared_ptr<NavMeshData> NavMeshData::FromBytes(std::span<const std::uint8_t> bytes, std::string* error) {
    if (bytes.size() < kBlobHeader) return SetError(error, "navmesh blob too small"), nullptr;
    if (GetU32(bytes.data()) != kBlobMagic) return SetError(error, "not a navmesh blob"), nullptr;
    if (GetU32(bytes.data() + 4) != kBlobVersion)
        return SetError(error, "unsupported navmesh version"), nullptr;
    const std::uint32_t size = GetU32(bytes.data() + 8);
    if (size != bytes.size() - kBlobHeader) return SetError(error, "navmesh blob size mismatch"), nullptr;
    const std::uint8_t* body = bytes.data() + kBlobHeader;
    if (Fnv1a(body, size) != GetU32(bytes.data() + 12))
        return SetError(error, "navmesh blob damaged"), nullptr;

    std::shared_ptr<NavMeshData> d(new NavMeshData());
    // An empty body is a valid mesh without a query; its queries then return false.
    if (size == 0) return d;
    if (!ValidateTile(body, size, error)) return nullptr;

    // With DT_TILE_FREE_DATA the mesh takes over this buffer, frees it with dtFree and writes
    // links into it, so it must come from dtAlloc and cannot be the caller's bytes.
    auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
    if (!data) return SetError(error, "out of memory"), nullptr;
    std::memcpy(data, body, size);
    d->mesh_ = dtAllocNavMesh();
    if (!d->mesh_ || dtStatusFailed(d->mesh_->init(data, static_cast<int>(size), DT_TILE_FREE_DATA))) {
        if (!d->mesh_) dtFree(data);
        return SetError(error, "navmesh init failed"), nullptr;
    }
    d->query_ = dtAllocNavMeshQuery();
    // The 4096 limits the search nodes of one path; a search that runs out ends at the best
    // polygon found, and CalculatePath reports it as partial.
    if (!d->query_ || dtStatusFailed(d->query_->init(d->mesh_, 4096)))
        return SetError(error, "navmesh query init failed"), nullptr;
    dtMeshHeader h;
    std::memcpy(&h, body, sizeof h);
    d->polyCount_ = h.polyCount;
    d->bmin_ = {h.bmin[0], h.bmin[1], h.bmin[2]};
    d->bmax_ = {h.bmax[0], h.bmax[1], h.bmax[2]};
    return d;
}

namespace {
// Keeps the polygon nearest to a point (straight-line distance) among those a box query touches.
class NearestPolyQuery : public dtPolyQuery {
public:
    NearestPolyQuery(const dtNavMeshQuery& query, const glm::vec3& point) : query_(query), point_(point) {}
    // Detour may call this several times per query with a batch each, so the best result lives in
    // members.
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            float pt[3];
            if (dtStatusFailed(query_.closestPointOnPoly(refs[i], &point_.x, pt, nullptr))) continue;
            // Doubles, since squaring a float difference of 1e20 would exceed the float range.
            const glm::dvec3 d = glm::dvec3(pt[0], pt[1], pt[2]) - glm::dvec3(point_);
            const double d2 = glm::dot(d, d);
            // A ref of 0 is no polygon in Detour, so it marks that nothing has been kept yet; on a
            // tie the first one stays.
            if (ref == 0 || d2 < best) {
                best = d2;
                ref = refs[i];
                nearest = {pt[0], pt[1], pt[2]};
            }
        }
    }
    dtPolyRef ref = 0;
    glm::vec3 nearest{0.0f};
    double best = 0.0;

private:
    const dtNavMeshQuery& query_;
    glm::vec3 point_;
};
}  // namespace

bool NavMeshData::SamplePosition(const glm::vec3& source, NavMeshHit& hit, float maxDistance,
                                 int areaMask) const {
    hit = NavMeshHit{};
    if (!query_ || !std::isfinite(source.x) || !std::isfinite(source.y) || !std::isfinite(source.z))
        return false;
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    // Negative, NaN and infinite distances mean no limit.
    const bool unlimited = !(maxDistance >= 0.0f) || !std::isfinite(maxDistance);
    // The search box never reaches past the mesh: Detour walks every tile cell the box covers, so a
    // huge box hangs and one beyond the int range of cells misses.
    const glm::dvec3 reach(unlimited ? std::numeric_limits<double>::max() : double(maxDistance));
    const glm::dvec3 lo = glm::max(glm::dvec3(source) - reach, glm::dvec3(bmin_) - 1.0);
    const glm::dvec3 hi = glm::min(glm::dvec3(source) + reach, glm::dvec3(bmax_) + 1.0);
    // A source at x = 100 with reach 5 against a mesh ending at 10 gives lo 95 and hi 11: out of
    // reach.
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return false;
    const glm::vec3 center((lo + hi) * 0.5);
    const glm::vec3 ext((hi - lo) * 0.5);
    NearestPolyQuery nearest(*query_, source);
    if (dtStatusFailed(query_->queryPolygons(&center.x, &ext.x, &filter, &nearest)) || nearest.ref == 0)
        return false;
    const glm::vec3 p = nearest.nearest;
    const float dist = float(std::sqrt(nearest.best));
    // The box reaches farther at its corners than along its axes: with 2 units each way, up to
    // about 3.46, so the true distance is checked again.
    if (!unlimited && dist > maxDistance) return false;
    unsigned char area = 0;
    mesh_->getPolyArea(nearest.ref, &area);
    hit.position = p;
    hit.distance = dist;
    hit.mask = 1 << area;
    hit.hit = true;
    return true;
}

bool NavMeshData::CalculatePath(const glm::vec3& from, const glm::vec3& to, int areaMask,
                                NavMeshPath& path) const {
    path.ClearCorners();
    if (!query_) return false;
    NavMeshHit a, b;
    // The ends snap to the mesh only within a short reach, as a walking agent would be on it.
    constexpr float kReach = 2.0f;
    if (!SamplePosition(from, a, kReach, areaMask) || !SamplePosition(to, b, kReach, areaMask)) return false;
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    // The points already lie on the mesh, so a tiny box is enough to find their polygons.
    const float ext[3] = {0.1f, 1.0f, 0.1f};
    dtPolyRef startRef = 0, endRef = 0;
    float sp[3], ep[3];
    query_->findNearestPoly(&a.position.x, ext, &filter, &startRef, sp);
    query_->findNearestPoly(&b.position.x, ext, &filter, &endRef, ep);
    if (!startRef || !endRef) return false;
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    dtStatus st = query_->findPath(startRef, endRef, sp, ep, &filter, polys, &npolys, kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return false;
    float target[3] = {ep[0], ep[1], ep[2]};
    // When the end cannot be reached, findPath returns the way to the closest polygon it found.
    // The target is then pulled onto that last polygon, so that the corners stay within the path.
    const bool partial = polys[npolys - 1] != endRef;
    if (partial) query_->closestPointOnPoly(polys[npolys - 1], ep, target, nullptr);
    float corners[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    int ncorners = 0;
    st = query_->findStraightPath(sp, target, polys, npolys, corners, flags, refs, &ncorners, kMaxCorners);
    if (dtStatusFailed(st) || ncorners == 0) return false;
    for (int i = 0; i < ncorners; ++i)
        path.corners.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
    // A true return covers partial paths too, so the caller has to look at status. More than 256
    // corners also count as partial.
    path.status = (partial || dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) ? NavMeshPathStatus::PathPartial
                                                                       : NavMeshPathStatus::PathComplete;
    return true;
}

// -1 stands for an unknown area; test for it before shifting it into a mask.
int NavMesh::GetAreaFromName(std::string_view name) {
    return name == "Walkable" ? kWalkableArea : -1;
}

bool NavMesh::SamplePosition(const glm::vec3& source, NavMeshHit& hit, float maxDistance, int areaMask) {
    hit = NavMeshHit{};
    return CurrentData() && CurrentData()->SamplePosition(source, hit, maxDistance, areaMask);
}

bool NavMesh::CalculatePath(const glm::vec3& from, const glm::vec3& to, int areaMask, NavMeshPath& path) {
    path.ClearCorners();
    return CurrentData() && CurrentData()->CalculatePath(from, to, areaMask, path);
}

void NavMesh::SetCurrent(std::shared_ptr<NavMeshData> data, std::string levelName) {
    CurrentData() = std::move(data);
    // CurrentData() is tested because data has just been moved from. Without a mesh the name stays
    // empty, so the two agree.
    CurrentName() = CurrentData() ? std::move(levelName) : std::string();
}

// Refers to the slot itself, so it changes with the next SetCurrent; copy the pointer to keep a
// mesh alive across level changes.
const std::shared_ptr<NavMeshData>& NavMesh::Current() {
    return CurrentData();
}
const std::string& NavMesh::CurrentLevel() {
    return CurrentName();
}
void NavMesh::Clear() {
    SetCurrent(nullptr);
}

bool LoadLevelNavMesh(std::string_view levelName, std::span<const std::uint8_t> bytes, std::string* error) {
    auto data = NavMeshData::FromBytes(bytes, error);
    if (!data) return false;
    NavMesh::SetCurrent(std::move(data), std::string(levelName));
    // The mesh lives as long as its level; the key keeps this from doubling on every load.
    static const char owner = 0;
    SceneManager::sceneUnloaded().Add(&owner, "UnloadLevelNavMesh",
                                      [](const std::string& name) { UnloadLevelNavMesh(name); });
    return true;
}

void UnloadLevelNavMesh(std::string_view levelName) {
    // The name test keeps a mesh loaded for the next level when the previous one unloads
    // afterwards.
    if (NavMesh::Current() && NavMesh::CurrentLevel() == levelName) NavMesh::Clear();
}

}  // namespace engine
