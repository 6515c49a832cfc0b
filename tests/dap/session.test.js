// A whole debug session through rako dap against the simulated IDE, as an
// editor runs it: launch with build output and progress, breakpoints of
// every kind, inspection, memory, steps, to the program's end.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const s = require('./support');

test('a whole session from launch to the end of the program', async () => {
  const dc = s.client();
  const progress = [];
  for (const name of ['progressStart', 'progressUpdate', 'progressEnd']) dc.on(name, (e) => progress.push([name, e.body]));
  const init = await s.initialize(dc);
  assert.strictEqual(init.body.supportsReadMemoryRequest, true);
  assert.strictEqual(init.body.supportsDataBreakpoints, true);
  assert.strictEqual(init.body.supportsDisassembleRequest, undefined, 'the IDE offers no disassembly text');

  await s.launch(dc, { project: s.COUNTER, rebuild: true });
  const launchedIde = s.childrenOf(s.adapterPid(dc));
  assert.strictEqual(launchedIde.length, 1, 'the adapter launched one IDE');
  const console = dc.outputs.filter((o) => o.category === 'console').map((o) => o.output).join('');
  assert.match(console, /compiling main\.c\.\.\./);
  assert.ok(progress.some(([n, b]) => n === 'progressStart' && b.title === 'Rebuilding'));
  assert.ok(progress.some(([n, b]) => n === 'progressUpdate' && b.percentage === 100), 'the download reports its percentage');
  assert.strictEqual(progress.filter(([n]) => n === 'progressStart').length, progress.filter(([n]) => n === 'progressEnd').length);

  const bps = await dc.setBreakpointsRequest({ source: { path: s.COUNTER_MAIN }, breakpoints: [{ line: 15 }, { line: 3 }] });
  const [atAdd, nowhere] = bps.body.breakpoints;
  assert.strictEqual(atAdd.verified, true);
  assert.strictEqual(atAdd.line, 15);
  assert.strictEqual(nowhere.verified, false, 'a line without code is refused');
  assert.match(nowhere.message, /DR_STATUS_BP_BADADDRESS/);

  const hit = await s.requestThen(dc, 'stopped', () => dc.configurationDoneRequest());
  assert.strictEqual(hit.event.body.reason, 'breakpoint');
  assert.deepStrictEqual(hit.event.body.hitBreakpointIds, [atAdd.id]);
  let frame = await s.topFrame(dc);
  assert.strictEqual(frame.name, 'main');
  assert.strictEqual(frame.line, 15);
  assert.strictEqual(frame.source.path, s.COUNTER_MAIN);
  assert.ok(dc.outputs.some((o) => o.category === 'stdout' && o.output.includes('counting')), 'serial output read at the stop');
  assert.ok(dc.outputs.some((o) => o.category === 'console' && /^agent: target halted at 0x[0-9A-F]{8}\n$/.test(o.output)),
    "the agent's message on the stop, one line");

  const scopes = await dc.scopesRequest({ frameId: frame.id });
  const virtual = scopes.body.scopes.find((sc) => sc.name === 'Virtual Registers');
  const vtrs = await dc.variablesRequest({ variablesReference: virtual.variablesReference });
  assert.ok(vtrs.body.variables.some((v) => v.name === 'XTAL' && v.value === '12000000'));
  const set = await dc.setVariableRequest({ variablesReference: virtual.variablesReference, name: 'PORTA', value: '0x21' });
  assert.strictEqual(set.body.value, '33');
  const core = scopes.body.scopes.find((sc) => sc.name === 'Registers');
  const regs = await dc.variablesRequest({ variablesReference: core.variablesReference });
  assert.ok(regs.body.variables.some((v) => v.name === 'PC' && v.value === frame.instructionPointerReference));

  assert.strictEqual((await dc.evaluateRequest({ expression: 'total', context: 'watch' })).body.result, '0');
  const address = await dc.evaluateRequest({ expression: '&total', context: 'repl' });
  assert.ok(address.body.memoryReference, 'an address can be opened as memory');
  await dc.customRequest('writeMemory', { memoryReference: address.body.memoryReference, data: Buffer.from([7, 0, 0, 0]).toString('base64') });
  const mem = await dc.customRequest('readMemory', { memoryReference: address.body.memoryReference, count: 4 });
  assert.deepStrictEqual([...Buffer.from(mem.body.data, 'base64')], [7, 0, 0, 0]);
  assert.strictEqual((await dc.evaluateRequest({ expression: 'total', context: 'hover', format: { hex: true } })).body.result, '0x00000007');
  const expr = await dc.customRequest('setExpression', { expression: 'total', value: 'total * 2' });
  assert.strictEqual(expr.body.value, '14');

  const into = await s.requestThen(dc, 'stopped', () => dc.stepInRequest({ threadId: 1 }));
  assert.strictEqual(into.event.body.reason, 'step');
  assert.strictEqual((await s.topFrame(dc)).name, 'add');
  const byInstruction = await s.requestThen(dc, 'stopped', () => dc.nextRequest({ threadId: 1, granularity: 'instruction' }));
  assert.strictEqual(byInstruction.event.body.reason, 'step');
  frame = await s.topFrame(dc);
  assert.notStrictEqual(frame.instructionPointerReference, '0x00000100', 'one instruction further');
  await s.requestThen(dc, 'stopped', () => dc.stepOutRequest({ threadId: 1 }));
  frame = await s.topFrame(dc);
  assert.strictEqual(frame.name, 'main');
  assert.strictEqual(frame.line, 16, 'behind the call');

  const info = await dc.dataBreakpointInfoRequest({ name: 'steps' });
  assert.ok(info.body.dataId);
  const data = await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: info.body.dataId, accessType: 'write' }] });
  assert.strictEqual(data.body.breakpoints[0].verified, true);
  const watch = await s.requestThen(dc, 'stopped', () => dc.continueRequest({ threadId: 1 }));
  assert.strictEqual(watch.event.body.reason, 'data breakpoint');
  assert.deepStrictEqual(watch.event.body.hitBreakpointIds, [data.body.breakpoints[0].id]);
  // The write was the last line of add: the target stopped behind it.
  assert.strictEqual((await s.topFrame(dc)).line, 17);
  const over = await s.requestThen(dc, 'stopped', () => dc.nextRequest({ threadId: 1 }));
  assert.strictEqual(over.event.body.reason, 'step');
  assert.strictEqual((await s.topFrame(dc)).line, 18);

  await dc.setDataBreakpointsRequest({ breakpoints: [] });
  await dc.setBreakpointsRequest({ source: { path: s.COUNTER_MAIN }, breakpoints: [] });
  await s.requestThen(dc, 'terminated', () => dc.continueRequest({ threadId: 1 }));
  assert.ok(dc.outputs.some((o) => o.category === 'stdout' && o.output.includes('total 24')));

  await s.disconnect(dc, {});
  await s.waitUntil('the launched IDE has ended', () => !s.alive(launchedIde[0]));
});

test('function and instruction breakpoints, pause, and a hit count', async () => {
  const dc = s.client();
  await s.initialize(dc);
  await s.launch(dc, { project: s.COUNTER, stopOnEntry: true });
  const entry = await s.requestThen(dc, 'stopped', () => dc.configurationDoneRequest());
  assert.strictEqual(entry.event.body.reason, 'entry');

  const fn = await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'add', hitCondition: '2' }] });
  assert.strictEqual(fn.body.breakpoints[0].verified, true);
  const addAt = fn.body.breakpoints[0].instructionReference;
  await s.requestThen(dc, 'stopped', () => dc.continueRequest({ threadId: 1 }));
  // The second pass: add was called from line 16.
  const st = await dc.stackTraceRequest({ threadId: 1 });
  assert.strictEqual(st.body.stackFrames[1].line, 16);
  await dc.setFunctionBreakpointsRequest({ breakpoints: [] });

  const refused = await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'add', hitCondition: '>2' }] });
  assert.strictEqual(refused.body.breakpoints[0].verified, false);
  await dc.setFunctionBreakpointsRequest({ breakpoints: [] });

  const reset = await s.requestThen(dc, 'stopped', () => dc.customRequest('restart', {}));
  assert.strictEqual(reset.event.body.reason, 'entry');
  const ins = await dc.customRequest('setInstructionBreakpoints', { breakpoints: [{ instructionReference: addAt }] });
  assert.strictEqual(ins.body.breakpoints[0].verified, true);
  const hit = await s.requestThen(dc, 'stopped', () => dc.continueRequest({ threadId: 1 }));
  assert.strictEqual(hit.event.body.reason, 'instruction breakpoint');
  assert.strictEqual((await s.topFrame(dc)).instructionPointerReference, addAt);

  const logpoint = await dc.setBreakpointsRequest({ source: { path: s.COUNTER_MAIN }, breakpoints: [{ line: 17, logMessage: 'total is {total}' }] });
  assert.strictEqual(logpoint.body.breakpoints[0].verified, false, 'the simulated IDE takes no command text');
  assert.match(logpoint.body.breakpoints[0].message, /NOTSUPPORTED/);

  await s.disconnect(dc, {});
});
