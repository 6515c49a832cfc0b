// rako dap --listen: clients that connect to a running adapter, one
// session after another.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const cp = require('node:child_process');
const { DebugClient } = require('@vscode/debugadapter-testsupport');
const s = require('./support');

test('an adapter on 127.0.0.1 serves one client after another', async () => {
  const adapter = cp.spawn(s.RAKO, ['dap', '--listen', '0', ...(process.env.DAP_LOG ? ['--log', process.env.DAP_LOG] : [])], { stdio: ['ignore', 'ignore', 'pipe'] });
  try {
    const port = await new Promise((resolve, reject) => {
      let text = '';
      adapter.stderr.on('data', (d) => {
        text += d;
        const m = /listening on 127\.0\.0\.1:(\d+)/.exec(text);
        if (m) resolve(Number(m[1]));
      });
      adapter.on('exit', (code) => reject(new Error('rako dap ended with ' + code)));
    });
    for (let session = 0; session < 2; ++session) {
      const dc = s.endAfterTest(new DebugClient(s.RAKO, 'dap', 'rako'));
      await dc.start(port);
      await dc.initializeRequest({ adapterID: 'rako' });
      await s.launch(dc, { project: s.COUNTER, stopOnEntry: true });
      const entry = await s.requestThen(dc, 'stopped', () => dc.configurationDoneRequest());
      assert.strictEqual(entry.event.body.reason, 'entry');
      assert.strictEqual((await s.topFrame(dc)).line, 14);
      await dc.disconnectRequest({});
      dc.stopAdapter();  // closes the client's socket; the adapter goes on
    }
    assert.strictEqual(adapter.exitCode, null, 'the adapter waits for the next client');
  } finally {
    adapter.kill();
  }
});

test('--listen takes a port', () => {
  const r = cp.spawnSync(s.RAKO, ['dap', '--listen', 'x'], { encoding: 'utf8' });
  assert.strictEqual(r.status, 2);
  assert.match(r.stderr, /--listen takes a TCP port/);
});
