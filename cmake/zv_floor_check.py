#!/usr/bin/env python3
"""Checks that every file of core/src includes only from its own floor or below.

The floors file names core/src's folders lowest first ("floors: a b c") and, after a line
"exceptions:", the upward includes that stay, one "<file> -> <included header>" a line, both
spelled relative to core/src. An upward include not listed fails, naming file and line; so does a
listed one that no longer occurs, so the list stays true. Folders given with --reads (the plug-ins,
the control) may include any floor: they are read to prove the reader finds core's headers there.

  zv_floor_check.py --floors core/floors.txt --src core/src [--reads plugins] [--reads hostlink]
  zv_floor_check.py --self-test
"""

import argparse
import os
import re
import shutil
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE_SUFFIXES = ('.h', '.hpp', '.hh', '.cpp', '.cc', '.cxx', '.c', '.inc', '.ipp', '.tcc')


def read_floors(path):
    floors = []
    exceptions = {}
    in_exceptions = False
    with open(path, encoding='utf-8') as lines:
        for number, line in enumerate(lines, 1):
            text = line.split('#', 1)[0].strip()
            if not text:
                continue
            if text.startswith('floors:'):
                floors = text[len('floors:'):].split()
            elif text == 'exceptions:':
                in_exceptions = True
            elif in_exceptions and '->' in text:
                source, header = (part.strip() for part in text.split('->', 1))
                exceptions[(source, header)] = number
            else:
                raise SystemExit(f'{path}:{number}: cannot read "{text}"')
    if not floors:
        raise SystemExit(f'{path}: no "floors:" line')
    return floors, exceptions


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, name)


def includes(path):
    with open(path, encoding='utf-8', errors='replace') as lines:
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1), match.group(2)


def resolve(src, floors, including, quote, spelled):
    """The included file as a path relative to src when it is one of core's, else None."""
    candidates = []
    if quote == '"':
        candidates.append(os.path.normpath(os.path.join(os.path.dirname(including), spelled)))
    if spelled.split('/', 1)[0] in floors:
        candidates.append(os.path.normpath(os.path.join(src, spelled)))
    for candidate in candidates:
        relative = os.path.relpath(candidate, src)
        if not relative.startswith('..') and os.path.isfile(candidate):
            return relative.replace(os.sep, '/')
    return None


def check(floors_file, src, reads, out=sys.stdout):
    floors, exceptions = read_floors(floors_file)
    rank = {floor: index for index, floor in enumerate(floors)}
    errors = []
    for entry in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, entry)) and entry not in rank:
            errors.append(f'{os.path.join(src, entry)}: a folder that is no floor (add it to {floors_file})')

    used = set()
    upward = 0
    for path in source_files(src):
        relative = os.path.relpath(path, src).replace(os.sep, '/')
        floor = relative.split('/', 1)[0]
        if floor not in rank:
            continue
        for number, quote, spelled in includes(path):
            target = resolve(src, rank, path, quote, spelled)
            if target is None:
                if quote == '"' and spelled.split('/', 1)[0] in rank:
                    errors.append(f'{path}:{number}: includes "{spelled}", which {src} does not have')
                continue
            target_floor = target.split('/', 1)[0]
            if rank.get(target_floor, -1) <= rank[floor]:
                continue
            upward += 1
            key = (relative, target)
            if key in exceptions:
                used.add(key)
                continue
            errors.append(f'{path}:{number}: includes "{spelled}" from the floor {target_floor}, above '
                          f'its own floor {floor} (move the file up, reach the upper floor through an '
                          f'interface below, or list "{relative} -> {target}" in {floors_file})')
    for key, number in sorted(exceptions.items(), key=lambda item: item[1]):
        if key not in used:
            errors.append(f'{floors_file}:{number}: "{key[0]} -> {key[1]}" no longer occurs: remove it')

    for folder in reads:
        found = 0
        for path in source_files(folder):
            for number, quote, spelled in includes(path):
                if resolve(src, rank, path, quote, spelled) is not None:
                    found += 1
        print(f'{folder}: {found} includes of core\'s floors read', file=out)
        if not found:
            errors.append(f'{folder}: read no include of core\'s floors (a wrong folder, or a broken reader)')

    print(f'{src}: {upward} upward includes, {len(used)} of them listed exceptions', file=out)
    for error in errors:
        print(error, file=out)
    return not errors


def self_test():
    import io
    root = tempfile.mkdtemp(prefix='zv_floor_check_')
    try:
        def write(relative, text):
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)

        src = os.path.join(root, 'src')
        plugins = os.path.join(root, 'plugins')
        floors = os.path.join(root, 'floors.txt')
        write('src/low/a.h', '#pragma once\n')
        write('src/low/a.cpp', '#include "low/a.h"\n#include "b.h"\n')
        write('src/low/b.h', '#include "../low/a.h"\n')
        write('src/high/c.h', '#include "low/a.h"\n#include <vector>\n')
        write('src/low/d.cpp', '// nothing above\n#include "low/a.h"\n#include "high/c.h"\n')
        write('plugins/p.cpp', '#include "high/c.h"\n#include "other/x.h"\n')
        rows = []

        def run(floors_text, reads=(plugins,)):
            write('floors.txt', floors_text)
            out = io.StringIO()
            ok = check(floors, src, list(reads), out)
            return ok, out.getvalue()

        def expect(name, ok, text, want_ok, want_text):
            good = ok == want_ok and all(part in text for part in want_text)
            rows.append((name, good, text))

        ok, text = run('floors: low high\n')
        expect('upward include named with file and line', ok, text, False,
               [os.path.join(src, 'low', 'd.cpp') + ':3: includes "high/c.h" from the floor high'])
        ok, text = run('floors: low high\nexceptions:\nlow/d.cpp -> high/c.h\n')
        expect('listed exception passes', ok, text, True, ['1 upward includes, 1 of them listed',
                                                           'plugins: 1 includes'])
        ok, text = run('floors: low high\nexceptions:\nlow/d.cpp -> high/c.h\nlow/a.cpp -> high/c.h\n')
        expect('stale exception fails', ok, text, False, ['"low/a.cpp -> high/c.h" no longer occurs'])
        ok, text = run('floors: high low\n')
        expect('floor order counts', ok, text, False, ['c.h:1: includes "low/a.h" from the floor low'])
        ok, text = run('floors: low\n')
        expect('folder that is no floor', ok, text, False, ['a folder that is no floor'])
        write('src/low/e.cpp', '#include "high/gone.h"\n')
        ok, text = run('floors: low high\nexceptions:\nlow/d.cpp -> high/c.h\n')
        expect('missing header of a floor', ok, text, False, ['e.cpp:1: includes "high/gone.h", which'])
        os.remove(os.path.join(src, 'low', 'e.cpp'))
        os.remove(os.path.join(plugins, 'p.cpp'))
        ok, text = run('floors: low high\nexceptions:\nlow/d.cpp -> high/c.h\n')
        expect('a read folder without core includes', ok, text, False, ['read no include of core'])

        failed = [row for row in rows if not row[1]]
        for name, good, text in rows:
            print(f'{"ok  " if good else "FAIL"} {name}')
            if not good:
                print('     ' + text.replace('\n', '\n     '))
        return not failed
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--floors')
    parser.add_argument('--src')
    parser.add_argument('--reads', action='append', default=[])
    parser.add_argument('--self-test', action='store_true')
    args = parser.parse_args()
    if args.self_test:
        return 0 if self_test() else 1
    if not args.floors or not args.src:
        parser.error('--floors and --src are required')
    return 0 if check(args.floors, args.src, args.reads) else 1


if __name__ == '__main__':
    sys.exit(main())
