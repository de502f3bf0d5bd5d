// The cycle batch in a local of each translated body. Every block ends by
// adding its cycles to the batch and every transfer tests it against the
// deadline: in the global that was a read, an add and a store a block, each
// waiting on the last one's store, and any store through a pointer made the
// compiler read it again. In a local it stays in a register; the global is
// brought up to date only where out-of-line code may read or write it (a
// call) and at the body's end. One pass over the body's text, so that no
// site that emits a call can forget the sync.
#include "cg_batch_local.h"

#include <cctype>
#include <set>
#include <string>

namespace {

// Calls that neither read nor write the batch, as the bodies use them:
// the inline RAM and load-delay paths, the multiply/divide values, the
// compiler's builtins and the fetch points (which take bt in a register).
// The inline multiply/divide timing takes the batch by address, so that
// the pass's rename hands it bt.
const std::set<std::string>& clean_calls()
{
    static const std::set<std::string> s = {
        "psx_body_ram_aligned", "psx_body_ram", "psx_ram_ld32", "psx_ram_ld16", "psx_ram_ld8", "psx_body_ld_put16",
        "psx_body_ld_put32", "psx_body_ld_put64", "psx_body_get32", "psx_body_get16", "psx_body_put32",
        "psx_body_put16", "psx_store_page_at", "psx_body_store_land", "psx_ram_at", "psx_body_ram_span",
        "psx_store_span_at", "psx_body_ld_tail", "psx_body_store_put", "psx_gen_hilo", "psx_gen_wide",
        "psx_gen_mult_latency_of", "psx_gen_mult_latency_s", "psx_gen_mult_latency_u", "psx_gen_mult_product",
        "psx_gen_mult_value", "psx_gen_multu_value", "psx_gen_div_hl", "psx_gen_divu_hl", "psx_gen_mult_hl",
        "psx_gen_multu_hl", "psx_gen_div_value", "psx_gen_divu_value", "psx_body_unit_set", "psx_body_unit_read",
        "psx_body_unit_wait", "psx_body_unit_set_to", "psx_body_unit_wait_over", "psx_body_unit_waited",
        "psx_body_unit_waited_over", "__builtin_expect",
        "__builtin_expect_with_probability", "__builtin_unreachable", "__builtin_constant_p", "if", "while",
        "switch", "for", "return", "sizeof", "defined", "asm", "__asm__", "goto"};
    return s;
}

bool ident_char(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

// the call at start in s, name its callee's name, may move the batch (a
// method of ctx always may: it reaches the bus)
bool moves_batch(const std::string& s, size_t start, const std::string& name)
{
    if (s.compare(start, 5, "ctx->") == 0)
        return true;
    return clean_calls().count(name) == 0 && name.rfind("psx_body_pt_", 0) != 0;
}

// the closing parenthesis of the one at open
size_t close_of(const std::string& s, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < s.size(); i++) {
        if (s[i] == '(')
            depth++;
        else if (s[i] == ')' && --depth == 0)
            return i;
    }
    return std::string::npos;
}

// The next call in s from at: [start, open) its callee (ctx->... included),
// open its parenthesis. False when there is none.
bool next_call(const std::string& s, size_t at, size_t* start, size_t* open, std::string* name)
{
    for (size_t i = at; i < s.size(); i++) {
        if (s[i] != '(' || i == 0 || !ident_char(s[i - 1]))
            continue;
        size_t b = i;
        while (b > 0 && ident_char(s[b - 1]))
            b--;
        if (std::isdigit((unsigned char)s[b]))
            continue;
        *name = s.substr(b, i - b);
        if (b >= 5 && s.compare(b - 5, 5, "ctx->") == 0)
            b -= 5;
        else if (b > 0 && (s[b - 1] == '.' || s[b - 1] == '>'))
            continue; // a member other than ctx's: not a call the bodies make
        *start = b;
        *open = i;
        return true;
    }
    return false;
}

// s with each call that may move the batch in value form: the store before,
// the call's value, the load after
std::string wrap_values(const std::string& s)
{
    std::string out;
    size_t at = 0, start, open;
    std::string name;
    while (next_call(s, at, &start, &open, &name)) {
        const size_t close = close_of(s, open);
        if (close == std::string::npos)
            break;
        if (!moves_batch(s, start, name)) {
            out += s.substr(at, open + 1 - at);
            at = open + 1;
            continue;
        }
        const std::string call = s.substr(start, open + 1 - start) + wrap_values(s.substr(open + 1, close - open - 1)) + ")";
        out += s.substr(at, start - at);
        out += "({ g_psx_cyc_batch = bt; auto bt_r = " + call + "; bt = g_psx_cyc_batch; bt_r; })";
        at = close + 1;
    }
    return out + s.substr(at);
}

bool simple_target(const std::string& t)
{
    if (t.empty())
        return false;
    for (char c : t)
        if (!(ident_char(c) || c == '[' || c == ']' || c == '-' || c == '>' || c == '.'))
            return false;
    return true;
}

// One line of a body past its start.
std::string rewrite(const std::string& line)
{
    const size_t lead = line.find_first_not_of(' ');
    if (lead == std::string::npos)
        return line;
    const std::string ind = line.substr(0, lead), t = line.substr(lead);
    if (t[0] == '#' || t.rfind("asm", 0) == 0 || t.rfind("__asm__", 0) == 0)
        return line;
    if (t == "body_done:")
        return line + "\n" + ind + "    g_psx_cyc_batch = bt;";
    // the batch's own uses
    std::string s;
    static const std::string key = "g_psx_cyc_batch";
    for (size_t at = 0;;) {
        const size_t k = t.find(key, at);
        if (k == std::string::npos) {
            s += t.substr(at);
            break;
        }
        const size_t e = k + key.size();
        const bool whole = (k == 0 || !ident_char(t[k - 1])) && (e == t.size() || !ident_char(t[e]));
        s += t.substr(at, k - at) + (whole ? "bt" : key);
        at = e;
    }
    // a statement that is one call that may move the batch, with its value
    // assigned or not: the sync around the statement (a call of no value
    // takes this form, as every such call is a statement of its own)
    size_t start, open;
    std::string name;
    if (s.back() == ';' && next_call(s, 0, &start, &open, &name) && moves_batch(s, start, name) &&
        close_of(s, open) == s.size() - 2) {
        // what stands before the call: nothing, or a plain target and its
        // assignment (=, |= or &=)
        std::string target = s.substr(0, start);
        const size_t eq = target.find_last_not_of(' ');
        const bool assign = eq != std::string::npos && target[eq] == '=';
        if (assign) {
            const size_t end = eq > 0 && (target[eq - 1] == '|' || target[eq - 1] == '&') ? eq - 1 : eq;
            target.erase(end);
            target.erase(target.find_last_not_of(' ') + 1);
        }
        if (start == 0 || (assign && simple_target(target))) {
            const std::string call = s.substr(start, open + 1 - start) + wrap_values(s.substr(open + 1, s.size() - open - 3)) + ")";
            return ind + "{ g_psx_cyc_batch = bt; " + s.substr(0, start) + call + "; bt = g_psx_cyc_batch; }";
        }
    }
    return ind + wrap_values(s);
}

} // namespace

std::string cg_batch_local(const std::string& body)
{
    std::string out;
    bool started = false;
    for (size_t at = 0; at < body.size();) {
        size_t e = body.find('\n', at);
        if (e == std::string::npos)
            e = body.size();
        const std::string line = body.substr(at, e - at);
        at = e + 1;
        if (!started) {
            out += line;
            const size_t lead = line.find_first_not_of(' ');
            if (lead != std::string::npos && (line.compare(lead, 29, "uint32_t pf = psx_body_start(") == 0 ||
                                              line.compare(lead, 29, "uint32_t pf = psx_body_enter(") == 0)) {
                out += "\n" + line.substr(0, lead) + "uint32_t bt = g_psx_cyc_batch;";
                started = true;
            }
        } else {
            out += rewrite(line);
        }
        if (e < body.size())
            out += "\n";
    }
    return out;
}
