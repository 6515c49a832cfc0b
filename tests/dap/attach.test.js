// Attaching to an IDE that runs: it is used as it is and left as it was
// found; an IDE that is killed ends the session with terminated.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const s = require('./support');

test('attach enters the debugger, and disconnect leaves the IDE running as it was', async () => {
  const sim = await s.startSim(['--project=' + s.COUNTER]);
  try {
    const dc = s.client();
    await s.initialize(dc);
    const attach = dc.waitForEvent('initialized');
    await dc.attachRequest({ port: sim.port, project: s.COUNTER });
    await attach;
    const bp = await dc.setBreakpointsRequest({ source: { path: s.COUNTER_MAIN }, breakpoints: [{ line: 16 }] });
    assert.strictEqual(bp.body.breakpoints[0].verified, true);
    const entry = await s.requestThen(dc, 'stopped', () => dc.configurationDoneRequest());
    assert.strictEqual(entry.event.body.reason, 'entry');
    const hit = await s.requestThen(dc, 'stopped', () => dc.continueRequest({ threadId: 1 }));
    assert.strictEqual(hit.event.body.reason, 'breakpoint');
    await s.disconnect(dc, {});
    assert.ok(s.alive(sim.process.pid), 'the IDE runs on');

    // A second session finds it as the first found it: not debugging, so
    // it enters the debugger anew and the first one's breakpoint is gone.
    const again = s.client();
    await s.initialize(again);
    const ready = again.waitForEvent('initialized');
    await again.attachRequest({ port: sim.port });
    await ready;
    await s.requestThen(again, 'stopped', () => again.configurationDoneRequest());
    assert.strictEqual((await s.topFrame(again)).line, 14, 'at the start of main, not at the old breakpoint');
    const run = await s.requestThen(again, 'terminated', () => again.continueRequest({ threadId: 1 }));
    assert.ok(run.response.success);
    await s.disconnect(again, { terminateDebuggee: false });
    assert.ok(s.alive(sim.process.pid));
  } finally {
    sim.process.kill();
  }
});

test('attach with terminateDebuggee ends the IDE at disconnect', async () => {
  const sim = await s.startSim(['--project=' + s.COUNTER]);
  const exited = new Promise((resolve) => sim.process.on('exit', resolve));
  const dc = s.client();
  await s.initialize(dc);
  const ready = dc.waitForEvent('initialized');
  await dc.attachRequest({ port: sim.port });
  await ready;
  await s.disconnect(dc, { terminateDebuggee: true });
  assert.strictEqual(await exited, 0);
});

test('a killed IDE ends the session with terminated', async () => {
  const sim = await s.startSim(['--project=' + s.COUNTER]);
  const dc = s.client();
  await s.initialize(dc);
  const ready = dc.waitForEvent('initialized');
  await dc.attachRequest({ port: sim.port });
  await ready;
  await s.requestThen(dc, 'stopped', () => dc.configurationDoneRequest());
  const terminated = dc.waitForEvent('terminated');
  sim.process.kill('SIGKILL');
  await terminated;
  assert.ok(dc.outputs.some((o) => o.category === 'important' && /Lost the connection/.test(o.output)));
  await assert.rejects(dc.nextRequest({ threadId: 1 }), /lost/);
  await s.disconnect(dc, {});
});

test('attach needs the port of a running IDE', async () => {
  const dc = s.client();
  await s.initialize(dc);
  await assert.rejects(dc.attachRequest({}), /'port' of the running IDE is needed/);
  await assert.rejects(dc.attachRequest({ port: 1 }), /cannot connect to an IDE at 127\.0\.0\.1:1/);
  await s.disconnect(dc, {});
});
