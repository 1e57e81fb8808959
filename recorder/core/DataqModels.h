// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything the recorder knows of each DATAQ model, in one object per model: the protocol family
// it speaks, its clock and how the clock becomes a rate, its channels and scan list, how many
// bits of each value measure, its input ranges and default range for each variant, the burst rate
// its control is given, the board id it reports and its name. The driver, the simulated control,
// the device list, the engine's range table and the selection window all ask here; a fact
// written down a second time elsewhere is a fault waiting for the two copies to drift apart.
//
// Where the facts come from:
//  - Clocks and rates. DI-148/158: 14,745,600 / divisor samples a second over all scan-list
//    entries together, 16-bit divisor (M). DI-710: each channel 14,400 / (scaler x (entries +
//    divisor)) times a second, timer scaler X of one byte (the command list of the DI-71x/148/158
//    series published by UltimaSerial, "hack710"; no other source gives them). DI-149/155:
//    750,000 / srate over all channels, srate 75 .. 65,535 (the DI-155 protocol paper, which the
//    open-source MATLAB client of the DI-155 quotes; the DI-149 is taken to share its sister
//    model's rule).
//  - Highest rates. The DI-710's formula gives 14,400 samples a second at most (scaler 1, divisor
//    0); no source gives the DI-148/158's smallest divisor, so they are held to the same 14,400
//    (divisor 1,024) rather than to a guess. The DI-155 client gives 10,000 a second as the most
//    (srate 75); the DI-149 is held to it too.
//  - Scan list. "C" takes 01 .. 10 hexadecimal entries (command list): a DI-148/158 scans up to
//    16 entries, which lets a short list be padded with entries nobody records when that brings
//    the divisor into its 16 bits (two channels at 100 Hz need 73,728 with two entries; three
//    entries need 49,152). The ASCII family's list is not padded: nothing says what it does
//    with an entry scanned twice.
//  - Value bits. Every model sends a 14-bit word per sample (see DataqProtocol.h); the bits below
//    the model's resolution are not measurement. The DI-149 carries its digital inputs D1 D0 in
//    the two lowest bits of each scan's first word (a public decoder of the DI-149 masks them);
//    a public decoder of a 12-bit sibling of the DI-148/158 clears the same bits (& 0xF8 of the
//    low byte), so both are read with 12 bits. A device with fewer bits sends zeros below them,
//    which clearing leaves as they are. The DI-710 and DI-155 use all 14 (the DI-718B and
//    DI-155 clients scale the whole word).
//  - Ranges by gain field. 0..3 are x1, x2, x4, x8 of +-10 V on a DI-158 with the gain option
//    and on a DI-710 PGH; x1, x10, x100, x1000 on a DI-710 PGL (command list). The DI-155's
//    fields 0..7 are x1, x2, x4, x5, x8, x10, x16, x20 of +-50 V (DI-155 paper); the recorder's
//    gain codes 100 .. 106 name seven of them (x10, +-5 V, has no code) and its control receives
//    them less 100. The DI-148 and DI-149 have +-10 V only.
//  - Variants. The NUL family's serial number reply ends in two digits naming the gain option
//    (command list): a DI-158 ending in "00" is a U (no gain option, +-10 V only), in "01" a UP.
//    A DI-710 whose reply has twelve characters or more and ends in an even digit is a PGL, in
//    an odd one a PGH. A reply that names neither ("Undefined") keeps what the recorder has
//    always given the model: a DI-158 its four ranges at +-5 V (one without the option then
//    refuses START, naming the range it has), a DI-710 the PGL column.
//  - Burst rates, board ids and names are what the recorder has always given the vendor's control
//    and shown in its log.

#include "DeviceModel.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace recorder {

namespace dataq {

// How a model frames its commands (DataqProtocol.h).
enum class Family { NulPrefixed, AsciiLines };

// How the clock becomes a rate: one divisor for all scan-list entries together, or the DI-710's
// timer scaler and divisor, which give a rate per channel.
enum class RateRule { ThroughputDivisor, ScalerAndDivisor };

// How the serial number reply names the variant.
enum class SerialRule { None, GainOptionDigits, LastDigitParity };

// One input range of a variant.
struct TRange {
    int gainCode; // the recorder's code (options, engine, RangeVolts)
    int field;    // what goes into the device's scan list
    double volts; // half the span
};

struct TVariant {
    const char* name; // as the device list shows it: "U", "UP", "PGL", "PGH", "Std", "Undefined"
    // The two digits that end the serial number reply of this variant (GainOptionDigits), or
    // the parity of its last digit (LastDigitParity: "0" even, "1" odd); empty: named by none.
    const char* serialMark;
    std::vector<TRange> ranges;
    int defaultGainCode;
    bool pgl = false; // the DI-710's low-gain column (the engine's PglModel)

    // The range of a recorder gain code; nullptr when the variant has none.
    const TRange* RangeOf(int gainCode) const;
    // "+/- 10.00 V, +/- 5.00 V" for a message.
    QString RangesText() const;
};

class TDataqModel {
public:
    DeviceModel model;
    const char* id;   // the device list's model identifier: "158"
    const char* name; // "DI-158"
    int boardId;      // what the control reports as its board id
    Family family;
    RateRule rateRule;
    double clockHz;
    double maxThroughputHz; // samples a second over all scan-list entries
    int maxDivisor;         // M or srate
    int minDivisor;         // srate's least (ASCII family); the others follow from the throughput
    int maxScaler;          // X (DI-710)
    int maxChannels;
    int scanListLength; // entries a scan list may hold; above maxChannels: padding allowed
    int valueBits;      // bits of the 14-bit word that measure
    // The burst rate the vendor's control is given: a fixed figure, the port's baud rate / 32
    // (burstHz 0), or burstHz shared by the channels (whole samples each).
    double burstHz;
    bool burstShared;
    int gainCodeOffset; // the control receives the recorder's gain code less this
    SerialRule serialRule;
    std::vector<TVariant> variants; // the last is "Undefined" (or the only one, "Std")

    double BurstRate(int channels, int baudRate) const;
    // The variant of that name; the one taken when nothing is known for any other name.
    const TVariant& VariantNamed(const QString& name) const;
    // The variant the serial number reply names.
    const TVariant& VariantFromSerial(const QString& reply) const;
    // The variant whose ranges the recorder uses: the DI-710's by the column the recorder shows
    // (pgl; it may be forced in the options), any other model's by its name.
    const TVariant& RangeVariant(const QString& variantName, bool pgl) const;
    // The highest code the control receives (a recorder code less gainCodeOffset).
    int MaxReceivedGainCode() const;
    // The mask that clears the bits of a 14-bit word below the model's resolution.
    int ValueMask() const { return (0x3fff >> (14 - valueBits)) << (14 - valueBits); }
    bool SupportsPadding() const { return scanListLength > maxChannels; }
};

// The model's facts; nullptr for the demo source, the amplifier and anything unknown.
const TDataqModel* ModelOf(DeviceModel m);
// Every DATAQ model, in the order the device list has always tried their identifiers.
const std::vector<TDataqModel>& Models();

// Half the span in volts of a recorder gain code in the DATAQ devices' numbering (0 when no
// DATAQ variant has it); pgl picks the DI-710 low-gain column where a code means two ranges.
double GainCodeVolts(int gainCode, bool pgl);

// The key under which the range chosen for a variant is kept in the options: "DI158_UP".
QString RangeChoiceKey(DeviceModel m, const QString& variantName, bool pgl);

} // namespace dataq

} // namespace recorder
