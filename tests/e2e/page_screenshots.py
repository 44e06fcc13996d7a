#!/usr/bin/env python3
"""Screenshots of every game in light and dark at 460x760, and a check of the messages the page posts.

Opens a temporary copy of resources/ in Debian's headless Chromium (apt-get install -y chromium).
The copy gets two injected scripts: one in <head>, standing in for the native side (window.__best
and, unless --browser, a recording window.webkit.messageHandlers), and tests/e2e/shot-driver.js at
the end, which sets up each scene. Usage: page_screenshots.py OUTDIR [--lang en|tr] [--scenes a,b] [--check-only]
"""
import argparse, base64, json, os, shutil, subprocess, sys, tempfile

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCENES = ['2048', 'snake', 'mines', 'memory', 'connect4', 'menu', 'lobby', 'end']
HANDLERS = ['store', 'close', 'detach', 'attach', 'card', 'lan', 'open', 'theme', 'notify']


def chromium():
    for name in ('chromium', 'chromium-browser', 'google-chrome'):
        path = shutil.which(name)
        if path:
            return path
    sys.exit('chromium not found: apt-get install -y chromium')


def page_copy(tmp, shot, theme, native, lang='en'):
    site = os.path.join(tmp, 'site')
    if os.path.exists(site):
        shutil.rmtree(site)
    shutil.copytree(os.path.join(TOP, 'resources'), site)
    shutil.copy(os.path.join(TOP, 'tests', 'e2e', 'shot-driver.js'), os.path.join(site, 'shot-driver.js'))
    head = '<script>window.__best = %s; window.__shot = %s;' % (
        json.dumps({'best': {'2048': 20148, 'snake': 90, 'mines-easy': 41, 'memory': 16, 'connect4': 3},
                    'prefs': {'theme': theme}}), json.dumps(shot))
    # headless Chromium keeps navigator.language English whatever --lang says: stand in for the system's choice
    head += "Object.defineProperty(navigator, 'language', { get: function () { return %s; } });" % json.dumps(
        'tr-TR' if lang == 'tr' else 'en-US')
    if native:
        head += ('window.__posted = []; window.webkit = { messageHandlers: {} }; %s.forEach(function (n) {'
                 ' window.webkit.messageHandlers[n] = { postMessage: function (b) { window.__posted.push([n, b]); } }; });'
                 % json.dumps(HANDLERS))
    head += '</script><style>*, *::before, *::after { animation: none !important; transition: none !important; }</style>'
    path = os.path.join(site, 'game.html')
    with open(path, encoding='utf-8') as f:
        html = f.read()
    html = html.replace('<meta charset="utf-8">', '<meta charset="utf-8">' + head, 1)
    html = html.replace('</body>', '<script src="shot-driver.js"></script></body>', 1)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(html)
    return 'file://' + path


def run(args, tmp, url, extra):
    profile = tempfile.mkdtemp(dir=tmp, prefix='profile-')
    cmd = [chromium(), '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run', '--hide-scrollbars',
           '--user-data-dir=' + profile, '--lang=' + args.lang, '--window-size=460,760',
           '--virtual-time-budget=2500'] + extra + [url]
    env = dict(os.environ, LANGUAGE=args.lang, LANG=('tr_TR.UTF-8' if args.lang == 'tr' else 'en_US.UTF-8'))
    return subprocess.run(cmd, capture_output=True, text=True, timeout=120, env=env)


def check(args, tmp):
    url = page_copy(tmp, {'check': True}, 'light', True, args.lang)
    out = run(args, tmp, url, ['--dump-dom'])
    start = out.stdout.find('<pre id="e2e-log">')
    if start < 0:
        print(out.stderr[-2000:])
        sys.exit('FAIL: the page wrote no log')
    import html as htmlmod
    text = out.stdout[start + len('<pre id="e2e-log">'):out.stdout.find('</pre>', start)]
    log = json.loads(htmlmod.unescape(text))
    posted = log['posted']
    failures = []
    names = [n for n, _ in posted]

    stores = [json.loads(b) for n, b in posted if n == 'store' and isinstance(b, str)]
    if not stores or not all(isinstance(s.get('prefs'), dict) and 'theme' in s['prefs'] for s in stores):
        failures.append('store: no JSON text record with prefs.theme')
    elif stores[-1]['best'].get('snake') != 130 or stores[-1]['prefs']['theme'] != 'dark':
        failures.append('store: last record %r' % stores[-1])
    if ['theme', 'dark'] not in [[n, b] for n, b in posted]:
        failures.append('theme: "dark" not posted')
    cards = [json.loads(b) for n, b in posted if n == 'card']
    if [c['how'] for c in cards] != ['copy', 'save'] or [c['name'] for c in cards] != ['Yılan', '2048']:
        failures.append('card: %r' % [(c.get('how'), c.get('name')) for c in cards])
    for c in cards:
        png = base64.b64decode(c['data'].split(',', 1)[1], validate=True)
        if not c['data'].startswith('data:image/png;base64,') or png[:8] != b'\x89PNG\r\n\x1a\n':
            failures.append('card: data is not a PNG')
    lans = [json.loads(b) for n, b in posted if n == 'lan']
    cmds = [l['cmd'] for l in lans]
    for want in ['browse', 'host', 'send', 'leave', 'join']:
        if want not in cmds:
            failures.append('lan: no %s' % want)
    for l in lans:
        if l['cmd'] == 'send' and not isinstance(l.get('data'), (dict, list)):
            failures.append('lan: send without object data: %r' % l)
        if l['cmd'] == 'join' and l.get('name') != 'Studio #7':
            failures.append('lan: join name %r' % l)
    if {'t': 'move', 'col': 3, 'n': 0} not in [l.get('data') for l in lans]:
        failures.append('lan: the move was not sent')
    if 'attach' not in names:
        failures.append('attach not posted')
    if 'Gülşen' not in log['who']:
        failures.append('sign-in line: %r' % log['who'])
    for f in failures:
        print('FAIL', f)
    print('%d passed, %d failed' % (1 if not failures else 0, 1 if failures else 0))
    return not failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('outdir')
    ap.add_argument('--lang', default='en', choices=['en', 'tr'])
    ap.add_argument('--check-only', action='store_true')
    ap.add_argument('--scenes', default=','.join(SCENES), help='comma-separated subset of: ' + ', '.join(SCENES))
    args = ap.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix='tembrix-shots-')
    try:
        ok = check(args, tmp)
        if args.check_only:
            return 0 if ok else 1
        for theme in ('light', 'dark'):
            for scene in args.scenes.split(','):
                url = page_copy(tmp, {'game': scene}, theme, True, args.lang)
                png = os.path.join(os.path.abspath(args.outdir), '%s-%s-%s.png' % (scene, theme, args.lang))
                run(args, tmp, url, ['--screenshot=' + png])
                print('wrote', png if os.path.exists(png) else '(missing) ' + png)
        url = page_copy(tmp, {'game': 'lobby'}, 'light', False, args.lang)
        png = os.path.join(os.path.abspath(args.outdir), 'browser-lobby-light-%s.png' % args.lang)
        run(args, tmp, url, ['--screenshot=' + png])
        print('wrote', png)
        return 0 if ok else 1
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
