// SPDX-License-Identifier: GPL-3.0-or-later
#include "FFTPlan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace analyser {

namespace fft {

int LargestPrimeFactor(int n) {
    int largest = 1;
    for (int d = 2; static_cast<long long>(d) * d <= n; ++d) {
        while (n % d == 0) {
            largest = d;
            n /= d;
        }
    }
    return n > 1 ? std::max(largest, n) : largest;
}

namespace {

long double TwoPi() {
    return 6.283185307179586476925286766559L;
}

// Splits n into the radices of the mixed-radix transform and puts them in execution order.
std::vector<int> ChooseRadices(int n, int lanes) {
    std::vector<int> f;
    int e = 0;
    while (n % 2 == 0) {
        n /= 2;
        ++e;
    }
    for (int i = 0; i < e / 4; ++i)
        f.push_back(16);
    if (e % 4 == 1) f.push_back(2);
    if (e % 4 == 2) f.push_back(4);
    if (e % 4 == 3) f.push_back(8);
    for (int d = 3; d <= n; d += 2) {
        while (n % d == 0) {
            f.push_back(d);
            n /= d;
        }
    }
    if (f.empty()) return f;
    int total = 1;
    for (int p : f)
        total *= p;
    // The first stage writes its results transposed; a radix that is a multiple of the lane
    // count makes that a register transpose, and a first radix of at least the lane count lets
    // every later stage vectorise over k. It must also leave enough transforms to fill the lanes.
    int firstIndex = -1;
    for (std::size_t j = 0; j < f.size(); ++j)
        if (f[j] % lanes == 0 && f[j] >= lanes && total / f[j] >= lanes) firstIndex = int(j);
    if (firstIndex < 0) {
        for (std::size_t j = 0; j < f.size(); ++j)
            if (total / f[j] >= lanes && (firstIndex < 0 || f[j] > f[firstIndex]))
                firstIndex = int(j);
    }
    if (firstIndex < 0) firstIndex = 0;
    const int first = f[firstIndex];
    f.erase(f.begin() + firstIndex);
    // Cheap radices early (where L is still small and a stage may have to run in scalar code),
    // expensive ones late.
    std::sort(f.begin(), f.end());
    f.insert(f.begin(), first);
    return f;
}

void FillOddTables(Stage& s) {
    if (s.p % 2 == 0) return;
    s.cs.resize(s.p);
    s.sn.resize(s.p);
    for (int j = 0; j < s.p; ++j) {
        const long double a = TwoPi() * j / s.p;
        s.cs[j] = static_cast<float>(std::cos(a));
        s.sn[j] = static_cast<float>(std::sin(a));
    }
}

void FillTwiddles(Stage& s) {
    const long long lp = static_cast<long long>(s.L) * s.p;
    const int w = s.w;
    const int blocks = (s.L + w - 1) / w;
    s.tw.resize(static_cast<std::size_t>(blocks) * (s.p - 1) * 2 * w);
    float* t = s.tw.data();
    for (int b = 0; b < blocks; ++b) {
        const int k0 = std::min(b * w, s.L - w); // the last block ends at L
        for (int c = 1; c < s.p; ++c) {
            for (int l = 0; l < w; ++l) {
                const long long idx = (static_cast<long long>(c) * (k0 + l)) % lp;
                const long double a = TwoPi() * static_cast<long double>(idx) / lp;
                t[l] = static_cast<float>(std::cos(a));
                t[w + l] = static_cast<float>(-std::sin(a));
            }
            t += 2 * w;
        }
    }
}

// The padding after each length-L transform of a buffer that a stage of radix p reads with rows
// (L + pad) * rp floats apart. Rows a power-of-two distance apart fall into the same few sets of
// the first-level cache, and a radix-16 stage, which reads sixteen rows of reals and sixteen of
// imaginaries and writes as many, then loses the halves of lines it has not read yet. The pad
// (a multiple of the 8-float vector, at most L/2) that spreads the p rows over the most sets.
int ChoosePad(int L, int rp, int p) {
    constexpr long long kLineFloats = 16, kSets = 64;
    int best = 0, bestCrowd = p + 1;
    for (int pad = 0; pad <= 64 && pad <= L / 2; pad += 8) {
        std::vector<int> count(kSets, 0);
        int crowd = 0;
        for (int c = 0; c < p; ++c) {
            const long long row = static_cast<long long>(c) * (L + pad) * rp;
            crowd = std::max(crowd, ++count[(row / kLineFloats) % kSets]);
        }
        if (crowd < bestCrowd) {
            best = pad;
            bestCrowd = crowd;
        }
    }
    return best;
}

std::unique_ptr<Plan> MakeMixedPlan(int n, int lanes) {
    auto plan = std::make_unique<Plan>();
    plan->n = n;
    plan->lanes = lanes;
    int L = 1;
    for (int p : ChooseRadices(n, lanes)) {
        Stage s;
        s.p = p;
        s.L = L;
        s.rp = n / (L * p);
        s.w = StageLanes(L, lanes);
        FillOddTables(s);
        if (L > 1) FillTwiddles(s);
        plan->stages.push_back(std::move(s));
        L *= p;
    }
    // Padding between the stages after the first (the first writes its results unpadded).
    auto& st = plan->stages;
    for (std::size_t j = 2; j < st.size(); ++j) {
        st[j].inPad = ChoosePad(st[j].L, st[j].rp, st[j].p);
        st[j - 1].outPad = st[j].inPad;
    }
    long long len = n;
    for (const Stage& s : st)
        len = std::max(len, static_cast<long long>(s.rp) *
                                (static_cast<long long>(s.L) * s.p + s.outPad));
    plan->workLen = static_cast<int>(len);
    plan->work.resize(4 * (static_cast<std::size_t>(len) + WorkGap(n)));
    return plan;
}

// In-place radix-2 transform in double precision, used once per plan for the Bluestein kernel.
void DoubleFFT(std::vector<double>& re, std::vector<double>& im) {
    const std::size_t m = re.size();
    for (std::size_t i = 1, j = 0; i < m; ++i) {
        std::size_t bit = m >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    std::vector<double> wr(m / 2), wi(m / 2);
    for (std::size_t k = 0; k < m / 2; ++k) {
        const long double a = TwoPi() * k / m;
        wr[k] = static_cast<double>(std::cos(a));
        wi[k] = static_cast<double>(-std::sin(a));
    }
    for (std::size_t len = 2; len <= m; len <<= 1) {
        const std::size_t step = m / len;
        for (std::size_t s = 0; s < m; s += len) {
            for (std::size_t k = 0; k < len / 2; ++k) {
                const double tr = wr[k * step], ti = wi[k * step];
                const std::size_t a = s + k, b = a + len / 2;
                const double xr = re[b] * tr - im[b] * ti, xi = re[b] * ti + im[b] * tr;
                re[b] = re[a] - xr;
                im[b] = im[a] - xi;
                re[a] += xr;
                im[a] += xi;
            }
        }
    }
}

std::unique_ptr<Plan> MakeBluesteinPlan(int n, int lanes) {
    auto plan = std::make_unique<Plan>();
    plan->n = n;
    plan->lanes = lanes;
    plan->bluestein = true;
    int m = 1;
    while (m < 2 * n - 1)
        m *= 2;
    plan->m = m;
    plan->inner = MakeMixedPlan(m, lanes);
    plan->chirpRe.resize(n);
    plan->chirpIm.resize(n);
    std::vector<double> br(m, 0.0), bi(m, 0.0);
    const long long twoN = 2LL * n;
    for (long long j = 0; j < n; ++j) {
        const long long idx = (j * j) % twoN;
        const long double a =
            TwoPi() * static_cast<long double>(idx) / static_cast<long double>(twoN);
        const long double c = std::cos(a), s = std::sin(a);
        plan->chirpRe[j] = static_cast<float>(c);
        plan->chirpIm[j] = static_cast<float>(-s);
        // The kernel is the conjugate chirp, placed symmetrically for the circular convolution.
        br[j] = static_cast<double>(c);
        bi[j] = static_cast<double>(s);
        if (j > 0) {
            br[m - j] = br[j];
            bi[m - j] = bi[j];
        }
    }
    DoubleFFT(br, bi);
    plan->kernelRe.resize(m);
    plan->kernelIm.resize(m);
    for (int k = 0; k < m; ++k) {
        plan->kernelRe[k] = static_cast<float>(br[k] / m);
        plan->kernelIm[k] = static_cast<float>(bi[k] / m);
    }
    plan->conv.resize(2 * static_cast<std::size_t>(m));
    return plan;
}

} // namespace

std::unique_ptr<Plan> MakePlan(int n, int lanes) {
    if (n > 1 && LargestPrimeFactor(n) > kMaxDirectRadix) return MakeBluesteinPlan(n, lanes);
    return MakeMixedPlan(n, lanes);
}

} // namespace fft

} // namespace analyser
