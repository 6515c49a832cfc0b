// Bytes no client should send: the adapter answers with an error or ends
// cleanly, and an IDE it launched ends with it.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const cp = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const s = require('./support');

function frame(body) {
  return 'Content-Length: ' + Buffer.byteLength(body) + '\r\n\r\n' + body;
}

// The adapter on raw pipes: what it sends, parsed, as it comes.
function rawAdapter() {
  const child = s.endAfterTest(cp.spawn(s.RAKO, ['dap'], { stdio: ['pipe', 'pipe', 'inherit'] }));
  const messages = [];
  let buffer = Buffer.alloc(0);
  const waiters = [];
  child.stdout.on('data', (d) => {
    buffer = Buffer.concat([buffer, d]);
    for (;;) {
      const end = buffer.indexOf('\r\n\r\n');
      if (end < 0) break;
      const length = Number(/Content-Length: (\d+)/.exec(buffer.slice(0, end).toString())[1]);
      if (buffer.length < end + 4 + length) break;
      messages.push(JSON.parse(buffer.slice(end + 4, end + 4 + length).toString()));
      buffer = buffer.slice(end + 4 + length);
    }
    for (const w of waiters.splice(0)) w();
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return {
    child, messages, exited,
    send(text) { child.stdin.write(text); },
    request(seq, command, args) { child.stdin.write(frame(JSON.stringify({ seq, type: 'request', command, arguments: args }))); },
    async next(match) {
      const until = Date.now() + s.TIMEOUT_MS;
      for (;;) {
        const found = messages.find(match);
        if (found) return found;
        if (Date.now() > until) assert.fail('no such message; got ' + JSON.stringify(messages));
        await new Promise((r) => { waiters.push(r); setTimeout(r, 200); });
      }
    },
  };
}

const responseTo = (seq) => (m) => m.type === 'response' && m.request_seq === seq;

test('requests before initialize, unknown requests and bad arguments get error responses', async () => {
  const a = rawAdapter();
  a.request(1, 'threads', {});
  assert.match((await a.next(responseTo(1))).message, /first request must be 'initialize'/);
  a.request(2, 'initialize', { adapterID: 'rako' });
  assert.strictEqual((await a.next(responseTo(2))).success, true);
  const table = [
    [3, 'initialize', {}, /sent twice/],
    [4, 'frobnicate', {}, /unsupported request 'frobnicate'/],
    [5, 'stackTrace', { threadId: 1 }, /needs a launch or attach first/],
    [6, 'launch', { project: 42 }, /'project' must be a string/],
    [7, 'launch', { project: '/no/such/project.dr2' }, /there is no project file/],
    [8, 'attach', { port: 'x' }, /'port' must be a TCP port/],
  ];
  for (const [seq, command, args, message] of table) {
    a.request(seq, command, args);
    const r = await a.next(responseTo(seq));
    assert.strictEqual(r.success, false, command);
    assert.match(r.message, message);
  }
  // Malformed JSON, a message that is not a request, nesting too deep:
  // answered, and the session goes on.
  a.send(frame('{"seq": 9, "type": "request", "command": '));
  a.send(frame('[1, 2, 3]'));
  a.send(frame('['.repeat(100000) + ']'.repeat(100000)));
  a.request(10, 'threads', {});
  assert.strictEqual((await a.next(responseTo(10))).success, true);
  const bad = a.messages.filter((m) => m.type === 'response' && /bad message/.test(m.message || ''));
  assert.strictEqual(bad.length, 3);
  a.request(11, 'disconnect', {});
  assert.strictEqual((await a.exited).code, 0);
});

test('a lying Content-Length, a huge message or a client gone mid-request end the session and the IDE', async () => {
  const cases = [
    ['a header without Content-Length', (a) => a.send('Content-Type: json\r\n\r\n{}')],
    ['a huge message', (a) => a.send('Content-Length: 99999999999\r\n\r\n')],
    ['a Content-Length longer than the message, then the end', (a) => { a.send('Content-Length: 500\r\n\r\n{"seq": 5}'); a.child.stdin.end(); }],
  ];
  for (const [what, act] of cases) {
    const a = rawAdapter();
    a.request(1, 'initialize', { adapterID: 'rako' });
    a.request(2, 'launch', { project: s.COUNTER, stopOnEntry: true });
    await a.next(responseTo(2));
    const ide = s.childrenOf(a.child.pid);
    assert.strictEqual(ide.length, 1, what);
    act(a);
    const end = await a.exited;
    assert.strictEqual(end.code, 0, what);
    for (const pid of ide) await s.waitUntil('the IDE has ended after ' + what, () => !s.alive(pid));
  }
});

test('a client gone in the middle of a build ends the build, the session and the IDE', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rako-dap-'));
  const ide = s.scenarioIde(dir, [], ['--pace-ms=2000']);
  const a = rawAdapter();
  a.request(1, 'initialize', { adapterID: 'rako' });
  a.request(2, 'launch', { project: s.COUNTER, ide, rebuild: true });
  await a.next((m) => m.type === 'event' && m.event === 'output' && /Rebuild target/.test(m.body.output));
  const launched = s.childrenOf(a.child.pid);
  const started = Date.now();
  a.child.stdin.end();
  assert.strictEqual((await a.exited).code, 0);
  assert.ok(Date.now() - started < 5000, 'the build was cancelled, not waited for');
  for (const pid of launched) await s.waitUntil('the IDE has ended', () => !s.alive(pid));
  fs.rmSync(dir, { recursive: true, force: true });
});

test('SIGTERM, as an editor ends its adapter, ends the session and the IDE', async () => {
  const a = rawAdapter();
  a.request(1, 'initialize', { adapterID: 'rako' });
  a.request(2, 'launch', { project: s.COUNTER, stopOnEntry: true });
  await a.next(responseTo(2));
  const launched = s.childrenOf(a.child.pid);
  a.child.kill('SIGTERM');
  assert.strictEqual((await a.exited).code, 130);
  for (const pid of launched) await s.waitUntil('the IDE has ended', () => !s.alive(pid));
});
