// What goes wrong in the IDE reaches the client as error responses and
// events with the IDE's own text: a failing build, and the simulated
// IDE's scenarios of refused and failing commands.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const s = require('./support');

test('a failing build ends the launch with the first error line, after the output', async () => {
  const dc = s.client();
  await s.initialize(dc);
  await assert.rejects(dc.launchRequest({ project: s.BROKEN }), /the build failed: broken\.c\(5\): error: no board is defined/);
  const shown = dc.outputs.map((o) => o.output).join('');
  assert.match(shown, /compiling broken\.c\.\.\./);
  assert.match(shown, /Target not created/);
  const launched = s.childrenOf(s.adapterPid(dc));
  await s.disconnect(dc, {});
  for (const pid of launched) await s.waitUntil('the launched IDE has ended', () => !s.alive(pid));
});

test('the session against an IDE that refuses and fails commands', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rako-dap-'));
  const ide = s.scenarioIde(dir, [
    'PRJ_BUILD        msgbox DR_STATUS_FAILED The toolchain licence has expired',
    'DBG_MEM_READ     status NO_MEM_ACCESS Memory is locked by the target',
    'DBG_STEP_HLL     status TARGET_EXECUTING The target is executing',
    'DBG_CALC_EXPRESSION status FAILED The expression evaluator is busy',
  ]);
  const dc = s.client();
  await s.initialize(dc);
  const important = new Promise((resolve) => dc.on('output', (e) => {
    if (e.body.category === 'important') resolve(e.body.output);
  }));
  await s.launch(dc, { project: s.COUNTER, ide, stopOnEntry: true });
  assert.match(await important, /The toolchain licence has expired/);
  await s.requestThen(dc, 'stopped', () => dc.configurationDoneRequest());

  await assert.rejects(dc.customRequest('readMemory', { memoryReference: '0x20000000', count: 8 }),
    /Memory is locked by the target \(DR_STATUS_NO_MEM_ACCESS\)/);
  await assert.rejects(dc.nextRequest({ threadId: 1 }), /The target is executing \(DR_STATUS_TARGET_EXECUTING\)/);
  await assert.rejects(dc.evaluateRequest({ expression: 'total', context: 'watch' }), /The expression evaluator is busy/);
  // What still works, works: the stack and a step in.
  assert.strictEqual((await s.topFrame(dc)).line, 14);
  await s.requestThen(dc, 'stopped', () => dc.stepInRequest({ threadId: 1 }));
  assert.strictEqual((await s.topFrame(dc)).line, 15);
  await s.disconnect(dc, {});
  fs.rmSync(dir, { recursive: true, force: true });
});

test('a debugger start that fails verification fails the launch with its text', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rako-dap-'));
  const ide = s.scenarioIde(dir, ['DBG_ENTER verify-fail Verify failed at 0x00000104']);
  const dc = s.client();
  await s.initialize(dc);
  await assert.rejects(dc.launchRequest({ project: s.COUNTER, ide }), /entering the debugger failed: .*Verify failed at 0x00000104/);
  await s.disconnect(dc, {});
  fs.rmSync(dir, { recursive: true, force: true });
});

test('an IDE that closes the stream on a start ends the session with terminated', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rako-dap-'));
  const ide = s.scenarioIde(dir, ['DBG_START_EXECUTION close']);
  const dc = s.client();
  await s.initialize(dc);
  await s.launch(dc, { project: s.COUNTER, ide, stopOnEntry: true });
  await s.requestThen(dc, 'stopped', () => dc.configurationDoneRequest());
  const terminated = dc.waitForEvent('terminated');
  await assert.rejects(dc.continueRequest({ threadId: 1 }));
  await terminated;
  await assert.rejects(dc.stackTraceRequest({ threadId: 1 }), /lost/);
  const launched = s.childrenOf(s.adapterPid(dc));
  await s.disconnect(dc, {});
  for (const pid of launched) await s.waitUntil('the relaunched IDE has ended', () => !s.alive(pid));
  fs.rmSync(dir, { recursive: true, force: true });
});
