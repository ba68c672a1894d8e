/*
 * Builds the Markdown table from the figures the run recorded. rows() hands each group to rowOf,
 * which first checks that every benchmark the row needs was recorded and otherwise yields a "not
 * measured" row. Only then does it derive times, ratios and goals through helpers that read CPU
 * nanoseconds and per-benchmark notes. writeSummary prints the rows in the order rows() builds
 * them and reports whether all were met.
 */
#include "bench/summary.h"

#include "bench/figures.h"

#include <fmt/format.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bench {

namespace {

// One table line with every cell already formatted as text; met decides the last column and the
// overall result.
struct Row {
    std::string figure;
    std::string measured;
    std::string beside;
    std::string ratio;
    std::string goal;
    bool met = false;
};

// Picks the unit by magnitude: 2,500,000 gives "2.50 ms", 1,500 gives "1.5 µs", 999 gives "999
// ns".
std::string timeText(double nanoseconds)
{
    if (nanoseconds >= 1e6)
        return fmt::format("{:.2f} ms", nanoseconds / 1e6);
    if (nanoseconds >= 1e3)
        return fmt::format("{:.1f} µs", nanoseconds / 1e3);
    return fmt::format("{:.0f} ns", nanoseconds);
}

// Reached only through rowOf's make, after every name the row reads was found, so the dereference
// has a figure behind it.
double cpu(const std::string& name) { return figure(name)->cpuNanoseconds; }

// A note the benchmark did not record reads as 0.
double noted(const std::string& name, const std::string& key)
{
    const auto notes = figure(name)->notes;
    const auto found = notes.find(key);
    return found == notes.end() ? 0 : found->second;
}

// A row whose figures all came out; otherwise a row saying which did not.
std::optional<Row> rowOf(const std::vector<std::string>& needed, const std::function<Row()>& make)
{
    // The first missing figure names the row, so a group missing two figures shows only the first.
    for (const std::string& name : needed)
        if (!figure(name))
            return Row{name, "not measured", "", "", "", false};
    return make();
}

Row canonicalisation(const std::string& document, const std::string& label)
{
    // Subtracting the parse-only run from the parse-plus-canonicalisation run leaves
    // canonicalisation alone; it meets the goal when it is no slower than libxml2.
    const double ours = cpu("c14n/ours_with_parse/" + document) - cpu("c14n/ours_parse/" + document);
    const double reference = cpu("c14n/libxml2/" + document);
    return {"exclusive canonicalisation, " + label,   timeText(ours), "libxml2 " + timeText(reference),
            fmt::format("{:.2f}×", ours / reference), "≤ 1.0×",       ours <= reference};
}

// What a command costs the plug-in beyond the card's signature (and, for command 5, beyond the insurer,
// whose time CPU time leaves out).
Row signingCommand(const std::string& name, const std::string& label, double goalNanoseconds)
{
    const double total = cpu(name);
    const double signature = cpu("csign/softhsm");
    // Example: 3.1 ms in total with a 1.0 ms C_Sign leaves 2.1 ms of own work, 2.10× C_Sign and
    // 4.2 % of 50 ms (5e7 ns), within a 2.5 ms goal.
    const double own = total - signature;
    return {label + ": own work (" + timeText(total) + " − C_Sign)",
            timeText(own),
            "SoftHSM2 C_Sign " + timeText(signature) + "; a card's ≥ 50 ms",
            fmt::format("{:.2f}× C_Sign; {:.1f} % of 50 ms", own / signature, own / 5e7 * 100),
            "≤ " + timeText(goalNanoseconds),
            own <= goalNanoseconds};
}

// A figure against another of the same run, its goal a ratio between them.
Row ratio(const std::string& label, const std::string& measured, const std::string& besideLabel,
          const std::string& beside, double goal)
{
    const double value = cpu(measured);
    const double other = cpu(beside);
    // Met when value ≤ goal × other: with goal 0.3 and 400 ns beside, up to 120 ns meets it.
    return Row{label,
               timeText(value),
               besideLabel + timeText(other),
               fmt::format("{:.2f}×", value / other),
               fmt::format("≤ {}×", goal),
               value <= goal * other};
}

Row hriAnswer(const std::string& size)
{
    const std::string json = "hri/json_text/" + size;
    const double converted = cpu(json);
    const double parsed = cpu("hri/pugixml_parse/" + size);
    const double library = cpu("hri/library_text/" + size);
    const double answerBytes = noted(json, "answer_bytes");
    // Peak memory over the answer size: a 2.5 MB peak for a 1 MB answer gives 2.5×; this ≤ 3 and
    // the time ratio ≤ 2 must both hold.
    const double peak = noted(json, "peak_bytes") / answerBytes;
    const double ratio = converted / parsed;
    return {fmt::format("HRI answer → JSON text, {:.0f} KB", answerBytes / 1024),
            timeText(converted),
            "pugixml parse " + timeText(parsed) + "; the JSON library's values and writer " + timeText(library),
            fmt::format("{:.2f}× the parse; peak memory {:.1f}× the answer", ratio, peak),
            "≤ 2× ; ≤ 3×",
            ratio <= 2 && peak <= 3};
}

// A figure against a time of its own.
Row within(const std::string& label, const std::string& measured, double goalNanoseconds)
{
    const double value = cpu(measured);
    return Row{label, timeText(value), "", "", "≤ " + timeText(goalNanoseconds), value <= goalNanoseconds};
}

Row hriShape(const std::string& shape, const std::string& label)
{
    const std::string json = "hri/json_text/" + shape;
    const double converted = cpu(json);
    const double parsed = cpu("hri/pugixml_parse/" + shape);
    const double answerBytes = noted(json, "answer_bytes");
    const double peak = noted(json, "peak_bytes") / answerBytes;
    const double ratio = converted / parsed;
    // The same test as hriAnswer, without the JSON library's figure beside it.
    return {fmt::format("HRI answer → JSON text, {} ({:.1f} MB)", label, answerBytes / (1024 * 1024)),
            timeText(converted),
            "pugixml parse " + timeText(parsed),
            fmt::format("{:.2f}× the parse; peak memory {:.1f}× the answer", ratio, peak),
            "≤ 2× ; ≤ 3×",
            ratio <= 2 && peak <= 3};
}

std::vector<Row> rows()
{
    std::vector<std::optional<Row>> all;
    const std::vector<std::pair<std::string, std::string>> documents{
        {"assertion", "signed assertion (3 KB)"}, {"100KB", "100 KB document"}, {"1MB", "1 MB document"}};
    // Each lambda runs inside rowOf before the loop moves on, so capturing name and label by
    // reference is enough.
    for (const auto& [name, label] : documents)
        all.push_back(rowOf({"c14n/ours_with_parse/" + name, "c14n/ours_parse/" + name, "c14n/libxml2/" + name},
                            [&] { return canonicalisation(name, label); }));
    all.push_back(rowOf({"command10/entry", "csign/softhsm"},
                        [] { return signingCommand("command10/entry", "command 10", 2.5e6); }));
    all.push_back(rowOf({"command11_hri/entry", "csign/softhsm"},
                        [] { return signingCommand("command11_hri/entry", "command 11 HRI", 2.5e6); }));
    all.push_back(rowOf({"command10/host_elements_1MB", "command14/template_1MB"}, [] {
        return ratio("command 10 with 1 MB of the host's elements", "command10/host_elements_1MB",
                     "command 14, the same elements in its template, ", "command14/template_1MB", 1.5);
    }));
    all.push_back(rowOf({"command5_hri/entry", "csign/softhsm"},
                        [] { return signingCommand("command5_hri/entry", "command 5 HRI, local insurer", 2e6); }));
    for (const std::string size : {"10KB", "1MB"})
        all.push_back(rowOf({"hri/json_text/" + size, "hri/pugixml_parse/" + size, "hri/library_text/" + size},
                            [&] { return hriAnswer(size); }));
    for (const auto& [shape, label] : {std::pair<std::string, std::string>{"empty_lines_1M", "a million empty care lines"},
                                       {"nested_1M", "a line nested a million deep"}})
        all.push_back(rowOf({"hri/json_text/" + shape, "hri/pugixml_parse/" + shape},
                            [&] { return hriShape(shape, label); }));
    all.push_back(rowOf({"command10/host_prefixes_200k"}, [] {
        return within("command 10, one host element declaring 200,000 prefixes over as many children",
                      "command10/host_prefixes_200k", 3e9);
    }));
    all.push_back(rowOf({"startup/first_call"}, [] {
        return within("first call (start-up), card library's initialisation excluded", "startup/first_call", 5e7);
    }));
    all.push_back(rowOf({"log_line", "log_line/open_write_close", "log_line/host_call"}, [] {
        Row row = ratio("one log line within a host call", "log_line", "opened, written and closed for the line ",
                        "log_line/open_write_close", 0.3);
        // The host-call figure is shown only for reference; it takes no part in whether the row is
        // met.
        row.beside += "; a host call of that one line (opened, written, closed) " + timeText(cpu("log_line/host_call"));
        return row;
    }));
    all.push_back(rowOf({"command8/entry", "empty_call/entry", "log_line"}, [] {
        const double command = cpu("command8/entry");
        const double empty = cpu("empty_call/entry");
        const double line = cpu("log_line");
        // Met when what command 8 costs beyond an empty call is at most one log line: 1,200 ns
        // against a 1,000 ns empty call leaves 200 ns, met if the line costs 200 ns or more.
        return Row{"command 8 (frame, log line, answer)",
                   timeText(command),
                   "empty call " + timeText(empty) + "; one log line " + timeText(line),
                   fmt::format("{:.2f}× the empty call; beyond it {:.2f}× a log line", command / empty,
                               (command - empty) / line),
                   "beyond the empty call ≤ 1 log line",
                   command - empty <= line};
    }));
    std::vector<Row> out;
    // rowOf always returns a row, so every element holds a value here.
    for (auto& row : all)
        out.push_back(*row);
    return out;
}

} // namespace

bool writeSummary(std::ostream& out)
{
    bool allMet = true;
    // The header and separator rows make this a Markdown table; each row adds one line in the same
    // six columns.
    out << "\n| Figure | Measured | Side by side with | Ratio | Goal | Met |\n|---|---|---|---|---|---|\n";
    for (const Row& row : rows()) {
        out << fmt::format("| {} | {} | {} | {} | {} | {} |\n", row.figure, row.measured, row.beside, row.ratio,
                           row.goal, row.met ? "yes" : "no");
        // A "not measured" row has met false, so one missing figure makes the result false.
        allMet = allMet && row.met;
    }
    return allMet;
}

} // namespace bench
