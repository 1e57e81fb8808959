// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The places of the variables in a result: the calculator fills them and the catalogue names
// them, in one order.

namespace epgindex {

// Indices of the standard variables; the catalogue lists them in the same order.
// clang-format off
enum : int {
    vNumPrb, vTtlPrb, vMnPrb, vMaxPrb, vDurFrstPrb, vDurScndPrb, vNumShrtPrb, vNumNp, vTtlNp,
    vMnNp, vDurScndNp, vTmFrstPrb, vPctPrbW, vNumPrbAftFrstE1, vNumPrbAftFrstSusE2,
    vNumC, vTtlC, vMnC, vMaxC, vMnCPrb, vPrcntPrbC, vNumPd, vTtlPd, vMnPd, vNumII2, vNumII3,
    vTtlII2, vTtlII3, vTmFrstPd, vNumE1e, vTtlE1e, vDurPrbBfrFrstE,
    vNumE1, vTtlE1, vMnE1, vMaxE1, vNumE2, vTtlE2, vMnE2, vMaxE2, vNumSusE2, vTtlSusE2,
    vPrcntE2SusE2, vNumSnglE1, vTtlSnglE1, vPctE1toE2, vPctE1toSusE2, vNumEPer, vDurFrstE,
    vDurE1BfrFrstSusE2, vPrcntPrbE1, vPrcntPrbE2, vE1Share, vPotE2Idx,
    vNumG, vTtlG, vMnG, vMaxG, vNumLngG, vPrcntPrbG, vNumF, vTtlF, vMnF, vPrcntPrbF,
    vTmFrstE, vTmFrstE2, vTmFrstSusE2, vTmFrstG, vTmFrstPrbFrstE, vTmFrstPrbFrstE2,
    vTmFrstPrbFrstSusE2, vTmFrstPrbFrstG, vNPrbToFrstE1, vNPrbToFrstE2, vNPrbToFrstG,
    vDurNpBfrFrstE1, vDurNpBfrFrstG,
    // Medians, maxima and means of events.
    vMdnPrb, vMdnNp, vMaxNp, vMdnC, vMdnPd, vMnE1e, vMdnE1e, vMdnE1, vMdnE2, vMnSusE2,
    vMdnSusE2, vMnSnglE1, vMdnSnglE1, vMaxSnglE1, vMdnG, vMdnF,
    // Probes, pd and the way to ingestion.
    vNumVShrtPrb, vNumShrtPrbBfrFrstE1, vNumShrtPrbAftFrstE1, vNumPdPerMinC, vTmFrstPrbFrstPd,
    vDurFrstE2, vDurPrbBfrFrstE2, vDurPrbBfrFrstSusE2, vNPrbToFrstSusE2, vNumE2BfrFrstSusE2,
    // Phloem phases: fraction E1, E12 phases and ratios.
    vNumFrE1, vTtlFrE1, vMnFrE1, vMdnFrE1, vMaxFrE1, vMnE1BfrSusE2, vNumE12, vTtlE12, vMnE12,
    vMdnE12, vMaxE12, vTmFrstPrbFrstE12, vMnE2PerEPer, vFrE1PerE12, vPctEPerFail, vE2CRatio,
    kStandardCount
};
// clang-format on
static_assert(kStandardCount == 119);

// The family of an extra role, in the order of its variables.
enum : int {
    xNum,
    xTtl,
    xMn,
    xMax,
    xNumLng,
    xPrcntPrb,
    xTmFrstPrbFrst,
    xDurNpBfrFrst,
    kExtraCount
};

} // namespace epgindex
