"""The versioned OpenGL function tables: 25 shared backends, 26 table classes and the factory.

Backend contents come from the registry's desktop features (core or removed by the core profile,
or required for the compatibility profile only), with the placements of versioned.txt.
"""

import os
import re
import sys
import xml.etree.ElementTree as ET

# Every backend, in key order: (major, minor, status).
BACKENDS = [
    (1, 0, "Core"), (1, 0, "Deprecated"), (1, 1, "Core"), (1, 1, "Deprecated"), (1, 2, "Core"),
    (1, 2, "Deprecated"), (1, 3, "Core"), (1, 3, "Deprecated"), (1, 4, "Core"), (1, 4, "Deprecated"),
    (1, 5, "Core"), (2, 0, "Core"), (2, 1, "Core"), (3, 0, "Core"), (3, 1, "Core"), (3, 2, "Core"),
    (3, 3, "Core"), (3, 3, "Deprecated"), (4, 0, "Core"), (4, 1, "Core"), (4, 2, "Core"), (4, 3, "Core"),
    (4, 4, "Core"), (4, 5, "Core"), (4, 5, "Deprecated"),
]
BACKEND_SIZES = {
    (1, 0, "Core"): 48, (1, 0, "Deprecated"): 258, (1, 1, "Core"): 13, (1, 1, "Deprecated"): 17,
    (1, 2, "Core"): 6, (1, 2, "Deprecated"): 32, (1, 3, "Core"): 9, (1, 3, "Deprecated"): 37,
    (1, 4, "Core"): 7, (1, 4, "Deprecated"): 38, (1, 5, "Core"): 19, (2, 0, "Core"): 93, (2, 1, "Core"): 6,
    (3, 0, "Core"): 84, (3, 1, "Core"): 12, (3, 2, "Core"): 19, (3, 3, "Core"): 28, (3, 3, "Deprecated"): 30,
    (4, 0, "Core"): 46, (4, 1, "Core"): 88, (4, 2, "Core"): 12, (4, 3, "Core"): 43, (4, 4, "Core"): 9,
    (4, 5, "Core"): 106, (4, 5, "Deprecated"): 12,
}
TOTAL_ENTRIES = 1072
MEMBER_COUNTS = {
    "1_0": 306, "1_1": 336, "1_2": 374, "1_3": 420, "1_4": 465, "1_5": 484, "2_0": 577, "2_1": 583,
    "3_0": 667, "3_1": 244, "3_2": 263, "3_3": 321, "4_0": 367, "4_1": 455, "4_2": 467, "4_3": 500,
    "4_4": 542, "4_5": 648,
    "3_2_Extension": 698, "3_3_Extension": 756, "4_0_Extension": 802, "4_1_Extension": 890,
    "4_2_Extension": 902, "4_3_Extension": 935, "4_4_Extension": 954, "4_5_Extension": 1072,
}
VERSIONS = [(1, 0), (1, 1), (1, 2), (1, 3), (1, 4), (1, 5), (2, 0), (2, 1), (3, 0), (3, 1), (3, 2), (3, 3),
            (4, 0), (4, 1), (4, 2), (4, 3), (4, 4), (4, 5)]


def read_placements(path):
    """versioned.txt: `only <version> <status> <command>`, `move <version> <status> <command>`,
    `extension-rest <version> <status> <extension>`, `drop <command>`,
    `exclude-core <pattern-or-name> <count>` and `debug <command>` lines."""
    rows = []
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                rows.append(line.split())
    return rows


def bname(key):
    return f"GLFunctionsBackend_{key[0]}_{key[1]}_{key[2]}"


def compute_backends(registry, placements):
    root = ET.parse(registry).getroot()
    removed = set()
    features = []
    for feat in root.iter("feature"):
        if feat.get("api") != "gl":
            continue
        major, minor = (int(x) for x in feat.get("number").split("."))
        names, compat = [], set()
        for req in feat.findall("require"):
            for c in req.findall("command"):
                names.append(c.get("name"))
                if req.get("profile") == "compatibility":
                    compat.add(c.get("name"))
        for rem in feat.findall("remove"):
            if rem.get("profile") == "core":
                removed.update(c.get("name") for c in rem.findall("command"))
        features.append(((major, minor), list(dict.fromkeys(names)), compat))

    dropped = {p[1] for p in placements if p[0] == "drop"}
    moved = {}      # command -> backend key it belongs to
    ext_rest = []   # (key, extension)
    for p in placements:
        if p[0] in ("move", "only"):
            major, minor = (int(x) for x in p[1].split("."))
            moved[p[3]] = (major, minor, p[2])
        elif p[0] == "extension-rest":
            major, minor = (int(x) for x in p[1].split("."))
            ext_rest.append(((major, minor, p[2]), p[3]))

    ext_cmds = {}
    for ext in root.find("extensions"):
        names = [c.get("name") for r in ext.findall("require") for c in r.findall("command")]
        ext_cmds[ext.get("name")] = list(dict.fromkeys(names))

    contents = {k: [] for k in BACKENDS}
    placed = set()
    for (major, minor), names, compat in features:
        if (major, minor) not in VERSIONS:
            continue
        for n in names:
            if n in placed or n in dropped:
                continue
            if n in moved:
                continue
            status = "Deprecated" if (n in removed or n in compat) else "Core"
            contents[(major, minor, status)].append(n)
            placed.add(n)
        # Moved commands and an extension's rest join their backend when its version comes up.
        for n, key in moved.items():
            if key[:2] == (major, minor) and n not in placed:
                contents[key].append(n)
                placed.add(n)
        for key, ename in ext_rest:
            if key[:2] == (major, minor):
                for n in ext_cmds[ename]:
                    if n not in placed and n not in moved and n not in dropped:
                        contents[key].append(n)
                        placed.add(n)
    for k in BACKENDS:
        if len(contents[k]) != BACKEND_SIZES[k]:
            sys.exit(f"{bname(k)}: {len(contents[k])} entries from the registry, want {BACKEND_SIZES[k]}")
    return contents


def core_keys(version):
    return [k for k in BACKENDS if k[2] == "Core" and k[:2] <= version]


def dep_keys(version, extension=False):
    keys = [k for k in BACKENDS if k[2] == "Deprecated" and k[:2] <= min(version, (1, 4))]
    if extension:
        keys += [k for k in BACKENDS if k[2] == "Deprecated" and (1, 4) < k[:2] <= version]
    return keys


def make_classes(contents, placements):
    attrib_excl = []
    for p in placements:
        if p[0] == "exclude-core":
            key = (int(p[1][0]), int(p[1][2]), "Core")
            pat = re.compile(p[2])
            names = [n for n in contents[key] if pat.fullmatch(n)]
            if len(names) != int(p[3]):
                sys.exit(f"exclude-core {p[2]}: {len(names)} commands, want {p[3]}")
            attrib_excl += names
    debug = [p[1] for p in placements if p[0] == "debug"]
    if len(debug) != 10 or any(n not in contents[(4, 3, "Core")] for n in debug):
        sys.exit("debug: want the ten debug-output commands of the 4.3 core backend")
    noop_11 = [p[1] for p in placements if p[0] == "noop-core"]

    classes = []
    for v in VERSIONS:
        suffix = f"{v[0]}_{v[1]}"
        if v <= (1, 5):
            kind, keys = "legacy", core_keys(v) + dep_keys(v)
        elif v <= (3, 0):
            kind, keys = "legacy", core_keys(v) + dep_keys(v)
        elif v == (3, 1):
            kind, keys = "plain", core_keys(v)
        else:
            kind, keys = "core", core_keys(v)
        members = []
        for i, k in enumerate(keys):
            for n in contents[k]:
                members.append((n, i))
        if kind in ("plain", "core") and v <= (4, 3):
            members = [(n, i) for n, i in members if n not in attrib_excl]
            if v == (4, 3):
                members = [(n, i) for n, i in members if n not in debug]
            noops = list(noop_11)
            if v >= (3, 3):
                noops += contents[(3, 3, "Deprecated")]
            members += [(n, None) for n in noops]
        classes.append({"name": f"GLFunctionList_{suffix}", "suffix": suffix, "version": v, "kind": kind,
                        "keys": keys, "members": members})
    for v in VERSIONS:
        if v < (3, 2):
            continue
        suffix = f"{v[0]}_{v[1]}_Extension"
        keys = core_keys(v) + dep_keys(v, extension=True)
        members = [(n, i) for i, k in enumerate(keys) for n in contents[k]]
        if v == (4, 3):
            members = [(n, i) for n, i in members if n not in debug]
        classes.append({"name": f"GLFunctionList_{suffix}", "suffix": suffix, "version": v, "kind": "extension",
                        "keys": keys, "members": members})
    for c in classes:
        if len(c["members"]) != MEMBER_COUNTS[c["suffix"]]:
            sys.exit(f"{c['name']}: {len(c['members'])} members, want {MEMBER_COUNTS[c['suffix']]}")
        if len({n for n, _ in c["members"]}) != len(c["members"]):
            sys.exit(f"{c['name']}: a member twice")
    return classes


def gen_backends(out, header, commands, contents, write):
    structs = []
    asserts = []
    for k in BACKENDS:
        name = bname(k)
        slots = "\n".join(f"    {commands[n].ret} (APIENTRY* {n})({commands[n].decl_params()}) = nullptr;"
                          for n in contents[k])
        structs.append(f"""struct LYR_API {name} : GLFunctionsBackend {{
    explicit {name}(OpenGLContext* context);
    [[nodiscard]] static OpenGLVersionStatus statusKey() {{ return {{{k[0]}, {k[1]}, OpenGLVersionStatus::{k[2]}}}; }}
    static constexpr int kEntryCount = {len(contents[k])};

{slots}
}};
""")
        asserts.append(f"static_assert(sizeof({name}) == sizeof(GLFunctionsBackend) + {BACKEND_SIZES[k]} * sizeof(GLFunctionPointer));")
    total = " + ".join(f"{bname(k)}::kEntryCount" for k in BACKENDS)
    write(os.path.join(out, "lyr_glfunctionsbackends.h"), f"""#pragma once

{header}
// The 25 shared backends: the resolved entry points of one OpenGL version and status, one backend
// of each key per context, shared by the versioned tables of that context.

#include "opengl/lyr_absglfunctionlist.h"

namespace LYR {{

{chr(10).join(structs)}
{chr(10).join(asserts)}
static_assert({total} == {TOTAL_ENTRIES});

}} // namespace LYR
""")
    ctors = []
    for k in BACKENDS:
        name = bname(k)
        resolver = "detail::lyr_SystemResolver()" if k[:2] <= (1, 1) else "detail::lyr_ContextResolver(context)"
        fills = "\n".join(f'    detail::lyr_Resolve({n}, r, "{n}");' for n in contents[k])
        ctors.append(f"""{name}::{name}(OpenGLContext* context) : GLFunctionsBackend(context, statusKey(), &detail::lyr_DeleteBackend<{name}>)
{{
    const detail::GLBackendResolver r = {resolver};
{fills}
}}
""")
    write(os.path.join(out, "lyr_glfunctionsbackends.cpp"), f"""{header}
#include "opengl/lyr_glfunctionsbackends.h"

namespace LYR {{

{chr(10).join(ctors)}
}} // namespace LYR
""")


def class_decl(c, commands):
    lines = []
    for n, i in c["members"]:
        cmd = commands[n]
        if i is None:
            params = ", ".join(t for t, _ in cmd.params)
            lines.append(f"    {cmd.ret} {n}({params}) {{}}")
        else:
            b = bname(c["keys"][i])
            lines.append(f"    {cmd.ret} {n}({cmd.decl_params()}) {{ return static_cast<{b}*>(m_backends[{i}])->{n}({cmd.args()}); }}")
    name = c["name"]
    return f"""class LYR_API {name} : public AbsGLFunctionList
{{
public:
    static constexpr int kBackendCount = {len(c["keys"])};
    static constexpr int kMemberCount = {len(c["members"])};

    {name}() = default;
    ~{name}() override;
    // A table holds one reference per backend: a copy would release them twice.
    {name}(const {name}&) = delete;
    {name}& operator=(const {name}&) = delete;

    bool InitGLFunctionList() override;

{chr(10).join(lines)}

private:
    friend class OpenGLContextPrivate;
    friend class GraphicsContext;
    friend struct detail::GLFunctionListAccess;

    [[nodiscard]] static bool isContextCompatible(OpenGLContext* context);
    [[nodiscard]] static OpenGLVersionProfile versionProfile();

    GLFunctionsBackend* m_backends[kBackendCount] = {{}};
}};
static_assert({name}::kMemberCount == {MEMBER_COUNTS[c["suffix"]]});
"""


def gen_classes(out, header, commands, classes, write):
    for c in classes:
        write(os.path.join(out, f"lyr_glfunctionlist_{c['suffix'].lower()}.h"), f"""#pragma once

{header}
// The versioned function table {c['name']}: one inline forwarder per entry point of its backends.

#include "opengl/lyr_glfunctionsbackends.h"

namespace LYR {{

{class_decl(c, commands)}
}} // namespace LYR
""")
    defs = []
    for c in classes:
        name = c["name"]
        v = c["version"]
        refuse_core = "true" if c["kind"] in ("legacy", "extension") else "false"
        profile = {"legacy": 0, "plain": 0, "core": 1, "extension": 2}[c["kind"]]
        set_profile = f"\n    p.SetProfile({profile});" if profile else ""
        entries = ",\n        ".join(
            f"{{&detail::lyr_NewBackend<{bname(k)}>, {{{k[0]}, {k[1]}, OpenGLVersionStatus::{k[2]}}}}}" for k in c["keys"])
        defs.append(f"""{name}::~{name}()
{{
    lyr_ReleaseBackends(m_backends, kBackendCount);
}}

bool {name}::InitGLFunctionList()
{{
    static const detail::GLBackendEntry kBackends[kBackendCount] = {{
        {entries}}};
    return lyr_InitBackends(&isContextCompatible, kBackends, m_backends, kBackendCount);
}}

bool {name}::isContextCompatible(OpenGLContext* context)
{{
    return detail::lyr_IsContextCompatible(context, {v[0]}, {v[1]}, {refuse_core});
}}

OpenGLVersionProfile {name}::versionProfile()
{{
    OpenGLVersionProfile p;
    p.SetVersion({v[0]}, {v[1]});{set_profile}
    return p;
}}
""")
    includes = "\n".join(f'#include "opengl/lyr_glfunctionlist_{c["suffix"].lower()}.h"' for c in classes)
    write(os.path.join(out, "lyr_glfunctionlists.h"), f"""#pragma once

{header}
// Every versioned function table.

{includes}
""")
    write(os.path.join(out, "lyr_glfunctionlists.cpp"), f"""{header}
#include "opengl/lyr_glfunctionlists.h"

namespace LYR {{

{chr(10).join(defs)}
}} // namespace LYR
""")
    # The factory: below 3.2 the version alone decides, above it the profile too.
    plain, core, ext = [], [], []
    for c in classes:
        v = c["version"]
        cond = f"major == {v[0]} && minor == {v[1]}"
        line = f"    if ({cond})\n        return new {c['name']}();"
        if c["kind"] in ("legacy", "plain"):
            plain.append(line)
        elif c["kind"] == "core":
            core.append(line)
        else:
            ext.append(line)
    write(os.path.join(out, "lyr_glfunctionlistfactory.cpp"), f"""{header}
#include "opengl/lyr_glfunctionlistfactory.h"

#include "opengl/lyr_glfunctionlists.h"

namespace LYR {{

namespace {{

AbsGLFunctionList* lyr_CreatePlain(int major, int minor)
{{
{chr(10).join(plain)}
    return nullptr;
}}

AbsGLFunctionList* lyr_CreateCore(int major, int minor)
{{
{chr(10).join(core)}
    return nullptr;
}}

AbsGLFunctionList* lyr_CreateCompatibility(int major, int minor)
{{
{chr(10).join(ext)}
    return nullptr;
}}

}} // namespace

AbsGLFunctionList* GLFunctionListFactory::Create(const OpenGLVersionProfile& request)
{{
    const auto [major, minor] = request.GetVersion();
    if (!request.HasProfiles())
        return lyr_CreatePlain(major, minor);
    switch (request.GetProfile()) {{
    case 1:
        return lyr_CreateCore(major, minor);
    case 2:
        return lyr_CreateCompatibility(major, minor);
    default:
        return nullptr;
    }}
}}

}} // namespace LYR
""")


def generate(registry, here, out, commands, header, write):
    placements = read_placements(os.path.join(here, "versioned.txt"))
    contents = compute_backends(registry, placements)
    for k in BACKENDS:
        for n in contents[k]:
            if n not in commands:
                sys.exit(f"{n} is not in the registry")
    classes = make_classes(contents, placements)
    gen_backends(out, header, commands, contents, write)
    gen_classes(out, header, commands, classes, write)
