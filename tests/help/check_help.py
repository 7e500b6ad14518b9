#!/usr/bin/python3
"""Checks of the help file.

  check_help.py compiled <Tavrin.chm> <source root>
      Lists the compiled file with chmls: every page of help/pages is in it
      under /help/, and every keyword and page the program can open (read from
      the program's sources, not from the help project) is in its index or
      among its pages; every index and contents entry leads to a page that is
      in the file.
  check_help.py links <source root>
      No page, contents entry or index entry of help/ links to a missing page.
"""
import html.parser
import os
import re
import subprocess
import sys
import tempfile

failures = []


def fail(text):
    failures.append(text)


def program_targets(root):
    """Keywords and pages the program opens, from its sources."""
    keywords, topics, keyword_pages = set(), set(), {}
    table = os.path.join(root, 'app/shell/logic/help_topics.cpp')
    text = open(table, encoding='latin-1').read()
    kw_body = re.search(r'helpKeywords\(\)\s*\{(.*?)\n\}', text, re.S).group(1)
    for keyword, page in re.findall(r'\{\s*\d+\s*,\s*"([^"]+)"\s*,\s*"([^"]+)"\s*\}', kw_body):
        keywords.add(keyword)
        keyword_pages[keyword] = page
        topics.add(page)
    rows = len(re.findall(r'\{\s*\d+\s*,\s*"', kw_body))
    if rows != len(re.findall(r'\{\s*\d+\s*,\s*"[^"]+"\s*,\s*"[^"]+"\s*\}', kw_body)):
        fail('a keyword of help_topics.cpp names no page')
    topic_body = re.search(r'helpTopics\(\)\s*\{(.*?)\n\}', text, re.S).group(1)
    topics.update(re.findall(r'\{\s*"[^"]*"\s*,\s*"([^"]+)"\s*\}', topic_body))
    topics.update(re.findall(r'return\s+"([\w.]+\.htm)"', text))
    # Any other place that names a page of the help file or a keyword entry of
    # a string table ("... keyword" comment convention is not relied on).
    for folder in ('app', 'addin', 'resources', 'conduit', 'notifier'):
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for f in files:
                if not f.endswith(('.cpp', '.h', '.rc', '.dlg')):
                    continue
                body = open(os.path.join(dirpath, f), encoding='latin-1').read()
                topics.update(re.findall(r'Tavrin\.chm::/help/([\w.]+\.htm)', body))
    return keywords, topics, keyword_pages


def chmls(*args):
    out = subprocess.run(['chmls', *args], capture_output=True, text=True, encoding='latin-1')
    return out.stdout


def sitemap_entries(text):
    """(name, local) of every entry of a contents or index sitemap."""
    entries = []
    for obj in re.findall(r'<OBJECT type="text/sitemap">(.*?)</OBJECT>', text, re.S | re.I):
        names = re.findall(r'<param name="Name" value="([^"]*)"', obj, re.I)
        local = re.findall(r'<param name="Local" value="([^"]*)"', obj, re.I)
        entries.append((names[0] if names else '', local[0] if local else None))
    return entries


def extracted(command, chm):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, 'out.txt')
        chmls(command, chm, path)
        if not os.path.exists(path):
            fail('chmls %s wrote nothing' % command)
            return []
        return sitemap_entries(open(path, encoding='latin-1').read())


def check_compiled(chm, root):
    if not os.path.exists(chm):
        fail('%s is missing' % chm)
        return
    listed = {line.strip() for line in chmls('-n', 'list', chm).splitlines()}
    pages = {'/help/' + f for f in os.listdir(os.path.join(root, 'help/pages'))}
    for p in sorted(pages - listed):
        fail('page %s is not in the compiled file' % p)

    keywords, topics, keyword_pages = program_targets(root)
    if len(keywords) < 10 or not topics:
        fail('read only %d keywords and %d pages from the program' % (len(keywords), len(topics)))
    topics.add('index.htm')
    for t in sorted(topics):
        if '/help/' + t not in listed:
            fail('the program opens /help/%s, which the compiled file lacks' % t)

    index = extracted('extractindex', chm)
    if not index:
        fail('the compiled file has no keyword index')
    names = {n for n, _ in index}
    for k in sorted(keywords):
        if k not in names:
            fail('keyword "%s" that the program opens is not in the index' % k)
    # The program opens a keyword at the page the index gives it.
    for name, local in index:
        if name in keyword_pages and local is not None:
            page = local.split('#')[0].lstrip('/')
            if page.startswith('help/'):
                page = page[len('help/'):]
            if page != keyword_pages[name]:
                fail('keyword "%s" leads to %s in the index but the program opens %s'
                     % (name, local, keyword_pages[name]))
    for what, entries in (('index', index), ('contents', extracted('extracttoc', chm))):
        for name, local in entries:
            if local is None:
                continue
            target = '/' + local.split('#')[0].lstrip('/')
            if target not in listed:
                fail('%s entry "%s" leads to %s, which is not in the file' % (what, name, local))


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links, self.anchors, self.title = [], set(), False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        for key in ('href', 'src'):
            if a.get(key):
                self.links.append(a[key])
        for key in ('name', 'id'):
            if a.get(key):
                self.anchors.add(a[key])
        if tag == 'title':
            self.title = True


def check_links(root):
    folder = os.path.join(root, 'help/pages')
    parsed = {}
    for f in sorted(os.listdir(folder)):
        if f.endswith('.htm'):
            p = Links()
            p.feed(open(os.path.join(folder, f), encoding='latin-1').read())
            parsed[f] = p
            if not p.title:
                fail('%s has no title' % f)
    for f, p in parsed.items():
        for link in p.links:
            if re.match(r'^(https?|mailto|ms-its|mk):', link, re.I):
                continue
            if link.startswith('/') or re.match(r'^[a-z]:', link, re.I) or '..' in link:
                fail('%s links outside the help pages: %s' % (f, link))
                continue
            target, _, anchor = link.partition('#')
            target = target or f
            if not os.path.exists(os.path.join(folder, target)):
                fail('%s links to the missing page %s' % (f, link))
            elif anchor and target in parsed and anchor not in parsed[target].anchors:
                fail('%s links to the missing place %s' % (f, link))
    # Pages no one can reach from the contents page or the contents tree.
    seen, todo = set(), ['index.htm']
    while todo:
        f = todo.pop()
        if f in seen or f not in parsed:
            continue
        seen.add(f)
        todo.extend(l.partition('#')[0] for l in parsed[f].links)
    for project in ('Tavrin.hhc', 'Tavrin.hhk'):
        for name, local in sitemap_entries(open(os.path.join(root, 'help', project), encoding='latin-1').read()):
            if local is None:
                continue
            m = re.match(r'^help/([\w.]+\.htm)(#.*)?$', local)
            if not m:
                fail('%s entry "%s" is not a page of help/: %s' % (project, name, local))
            elif not os.path.exists(os.path.join(folder, m.group(1))):
                fail('%s entry "%s" leads to the missing page %s' % (project, name, local))
            elif project == 'Tavrin.hhc':
                seen.add(m.group(1))
    for f in sorted(set(parsed) - seen):
        fail('%s cannot be reached from the contents' % f)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == 'compiled':
        check_compiled(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == 'links':
        check_links(sys.argv[2])
    else:
        print(__doc__)
        return 2
    for f in failures:
        print('FAIL:', f)
    print('%d problem(s)' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
