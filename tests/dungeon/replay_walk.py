# Independent replay of a chapter build, written from the rules' text, for a seed with a seed row
# (so the run makes no expected-group draws) and a chapter built by the random walk. It checks the
# golden grids the game's own builder wrote: kinds, room ids, scene files and walls of every cell.
import json, sys
MBIG, MSEED = 2147483647, 161803398
def i32(x): 
    x &= 0xffffffff
    return x - (1 << 32) if x & 0x80000000 else x
class Gen:
    def __init__(self, seed):
        s = seed
        if s < 0: s = i32(-s)
        mj = i32(MSEED - s); st = [0]*56; st[55] = mj; mk = 1
        for i in range(1, 55):
            ii = (21*i) % 55; st[ii] = mk; mk = i32(mj - mk)
            if mk < 0: mk = i32(mk + MBIG)
            mj = st[ii]
        for k in range(1, 5):
            for i in range(1, 56):
                st[i] = i32(st[i] - st[1 + (i+30) % 55])
                if st[i] < 0: st[i] = i32(st[i] + MBIG)
        self.st, self.a, self.b = st, 0, 31
    def next(self):
        self.a = 1 if self.a + 1 >= 56 else self.a + 1
        self.b = 1 if self.b + 1 >= 56 else self.b + 1
        v = i32(self.st[self.a] - self.st[self.b])
        if v < 0: v = i32(v + MBIG)
        self.st[self.a] = v
        import struct
        kC = struct.unpack('<d', (0x3E00000000200000).to_bytes(8, 'little'))[0]
        return int((v * kC) * 2147483647.0)
class Stream:
    def __init__(self, seed): self.g = Gen(seed)
    def raw(self): return self.g.next()
    def rng(self, a, b):
        r = self.raw(); n = i32(b - a + 1)
        return a if n <= 0 else a + r % n

seed, chap = int(sys.argv[1]), int(sys.argv[2])
counts = [6,10,10,11,11,8,18,20,10,10]; diffs = [0,0,0,0,0,1,2,3,4,5]
root = Stream(seed)
for _ in range(18): root.raw()            # one root draw per item pool
for c in range(chap + 1):
    cs = Stream(root.raw())               # chapter streams in index order
    layout = Stream(cs.raw()); cs.raw()   # layout stream, then the unused one
R = layout.rng
# Scene pools of this chapter from the sample content.
rows = json.load(open(sys.argv[3]))['rows']
levels = json.load(open(sys.argv[4]))['dataList']
kinds = {'SCENE_TYPE_START':100,'SCENE_TYPE_NORMAL':1,'SCENE_TYPE_TREASURE':2,'SCENE_TYPE_SHOP':3,'SCENE_TYPE_BOSS':4,
         'SCENE_TYPE_CHALLENGE':5,'SCENE_TYPE_ROLLING':6,'SCENE_TYPE_HIDE':7,'SCENE_TYPE_BOSS_CHALLENGE':8,'SCENE_TYPE_HOT_WAX':9}
pools = {}
for r in rows:
    if r['chapter'] != chap or r['difficulty'] != diffs[chap]: continue
    k = kinds.get(r['scene_type'])
    if k is None: continue
    if k == 1 and r.get('monster_list'): continue
    if k == 100 and r.get('random_weight', 0) == 0: continue
    pools.setdefault(k, []).append((r['file_name'], r.get('random_weight', 0)))
start = pools[100][0]
bundle = [r for r in rows if r['chapter']==chap and r['file_name']==start[0]][0]['bundle_name']
for d in levels:
    if d['bundleName'] == bundle:
        pools.setdefault(1, []).extend((n, 100) for n in d['levelNameList']); break
temp = {k: [] for k in pools}
def scene(kind):
    if kind not in pools: return None
    if not temp[kind]: temp[kind] = list(pools[kind])
    t = 0; choice = None
    for row in temp[kind]:
        nt = t + row[1]
        if R(0, nt) >= t: choice = row
        t = nt
    temp[kind].remove(choice); return choice[0]
grid = {}
def create(kind, p, i):
    grid[p] = [kind, i, scene(kind), []]
def hasrow(p): return p in grid and grid[p][2] is not None
D4 = [(0,-1),(1,0),(0,1),(-1,0)]
inside = lambda p: 0 <= p[0] < 8 and 0 <= p[1] < 6
def nb(p): return [(p[0]+dx, p[1]+dy) for dx, dy in D4 if inside((p[0]+dx, p[1]+dy)) and hasrow((p[0]+dx, p[1]+dy))]
def walls(p): return sum(1 for dx, dy in D4 if not inside((p[0]+dx, p[1]+dy)))
def place(p): return [q for q in ((p[0]+dx, p[1]+dy) for dx, dy in D4) if inside(q) and q not in grid and len(nb(q)) <= 1]
x = R(3, 6); y = R(3, 4); create(100, (x, y), 1); L = [(x, y)]; w = (x, y)
if chap == 5:  # no pet: the start room takes scene id 2 of its chapter, kind and difficulty
    two = [r for r in rows if r['chapter'] == 5 and r['scene_type'] == 'SCENE_TYPE_START' and r['difficulty'] == diffs[5] and r['id'] == 2]
    grid[(x, y)][2] = two[0]['file_name'] if two else scene(100)
rooms, passes = 1, 0
while rooms < min(counts[chap], 30):
    P = place(w)
    if P:
        w = P[R(0, len(P)-1)]; rooms += 1; create(1, w, rooms); L.append(w)
    C = [r for r in L if len(nb(r)) + walls(r) <= 3]
    Pref = [r for r in C if len(nb(r)) == 2 and place(r)]
    if not C: break
    w = C[R(0, len(C)-1)]
    if Pref: w = Pref[R(0, len(Pref)-1)]
    passes += 1
    if passes > 199: break
s0 = (x, y)
d2 = lambda p: (p[0]-s0[0])**2 + (p[1]-s0[1])**2
def qs(lo, hi):
    if lo >= hi: return
    pv = L[lo + (hi-lo)//2]; i, j = lo, hi
    while True:
        while i < hi and d2(pv) - d2(L[i]) < 0: i += 1
        while j > lo and d2(L[j]) - d2(pv) < 0: j -= 1
        if i <= j: L[i], L[j] = L[j], L[i]; i += 1; j -= 1
        else: break
    if lo < j: qs(lo, j)
    if i < hi: qs(i, hi)
if len(L) >= 2: qs(0, len(L)-1)
D = [r for r in L if r != s0 and len(nb(r)) == 1]
k = 0
for t in range(10):
    r = D[k]; i = grid[r][1]; ok = True
    if t in (0, 1, 2): create([4, 2, 3][t], r, i)
    elif t == 3:
        if R(0, 100) <= 39: create(9, r, i)
        else: ok = False
    elif t == 4:
        if chap == 1: ok = False
        else: create(5, r, i)
    elif t == 5:
        if chap in (1, 2): ok = False
        else: create(8, r, i)
    elif t == 6:
        v = R(0, 100)
        if v <= 19 and chap not in (1, 2): create(6, r, i)
        else: ok = False
    if ok:
        k += 1
        if k == len(D): break
cand = []
for cx in range(8):
    for cy in range(6):
        p = (cx, cy)
        if p in grid: continue
        grid[p] = [0, 0, None, []]
        if any(inside(q) and q in grid and grid[q][0] in (1, 100) for q in ((cx+dx, cy+dy) for dx, dy in D4)): cand.append(p)
for n in range(min(4, len(cand))):
    c = cand.pop(R(0, len(cand)-1))
    if n == 0: create(7, c, 0)
    for q in nb(c):
        v = [c[0]-q[0], c[1]-q[1]]
        if v not in grid[q][3]: grid[q][3].append(v)
gold = json.load(open(sys.argv[5]))
names = {v: k for k, v in kinds.items()}; names[0] = 'SCENE_TYPE_INVALID'
bad = 0
for cell in gold['cells']:
    g = grid[(cell['x'], cell['y'])]
    mine = [names[g[0]], g[1], g[2], g[3]]
    theirs = [cell['kind'], cell['roomID'], cell['file'], cell['blockGates']]
    if mine != theirs: bad += 1; print('differs at', cell['x'], cell['y'], mine, theirs)
for yy in range(6):
    print(' '.join('%-2s' % ('.SnTPBCRHXW'[[0,100,1,2,3,4,5,6,7,8,9].index(grid[(xx,yy)][0])]) for xx in range(8)))
print('MATCH' if bad == 0 else 'MISMATCH %d' % bad)
