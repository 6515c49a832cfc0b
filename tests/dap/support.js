// What the adapter's tests share: the programs under test, a client that
// announces what an editor does, the simulated IDE started by hand, and
// the processes the adapter leaves behind.
'use strict';
const { afterEach } = require('node:test');
const assert = require('node:assert');
const cp = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const RAKO = process.env.RAKO_CLI;
const SIM = process.env.RAKO_SIM;
const PROJECT_DIR = path.join(__dirname, 'project');
const COUNTER = path.join(PROJECT_DIR, 'counter.dr2');
const COUNTER_MAIN = path.join(PROJECT_DIR, 'main.c');
const BROKEN = path.join(PROJECT_DIR, 'broken.dr2');
const TIMEOUT_MS = 20000;

// What a test started (clients, adapters, IDEs), ended after the test
// whether it passed or not: a failed assertion must not leave a process or
// a socket that keeps the test run waiting until ctest gives up. An IDE
// the adapter launched ends with the adapter.
const started = new Set();

function endAfterTest(thing) {
  started.add(thing);
  return thing;
}

afterEach(() => {
  for (const thing of started) {
    if (thing instanceof DebugClient) {
      if (thing._adapterProcess) thing._adapterProcess.kill('SIGKILL');
      thing.stopAdapter();  // forgets the process, closes a socket
    } else if (thing.exitCode === null && thing.signalCode === null) {
      thing.kill('SIGKILL');
    }
  }
  started.clear();
});

function client() {
  const dc = endAfterTest(new DebugClient(RAKO, 'dap', 'rako', undefined, !!process.env.DAP_STDERR));
  dc.defaultTimeout = TIMEOUT_MS;
  dc.outputs = [];
  dc.on('output', (e) => dc.outputs.push(e.body));
  return dc;
}

async function initialize(dc) {
  await dc.start();
  return dc.initializeRequest({
    adapterID: 'rako', clientID: 'tests', linesStartAt1: true, columnsStartAt1: true,
    pathFormat: 'path', supportsProgressReporting: true, supportsMemoryReferences: true,
  });
}

// Starts a request and waits for its answer and for the event it causes,
// set up before the request so that an event sent with the answer is seen.
async function requestThen(dc, eventName, request) {
  const event = dc.waitForEvent(eventName);
  const response = await request();
  return { response, event: await event };
}

async function launch(dc, args) {
  const initialized = dc.waitForEvent('initialized');
  const response = await dc.launchRequest(args);
  await initialized;
  return response;
}

async function topFrame(dc) {
  const st = await dc.stackTraceRequest({ threadId: 1 });
  return st.body.stackFrames[0];
}

// The simulated IDE, started as a user would, with its port.
function startSim(args = []) {
  const sim = endAfterTest(cp.spawn(SIM, ['-j0', '-s0', ...args], { stdio: ['ignore', 'pipe', 'inherit'] }));
  return new Promise((resolve, reject) => {
    let text = '';
    sim.stdout.on('data', (d) => {
      text += d;
      const m = /port (\d+)/.exec(text);
      if (m) resolve({ process: sim, port: Number(m[1]) });
    });
    sim.on('exit', (code) => reject(new Error('rako-sim ended with ' + code)));
  });
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    const stat = fs.readFileSync('/proc/' + pid + '/stat', 'utf8');
    return !/\) Z /.test(stat);  // a zombie has ended
  } catch {
    return false;
  }
}

// Processes whose parent is pid (the IDE the adapter launched).
function childrenOf(pid) {
  const out = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + entry + '/stat', 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) === pid) out.push(Number(entry));
    } catch { /* gone meanwhile */ }
  }
  return out;
}

async function waitUntil(what, check, ms = 8000) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    if (check()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail('timed out waiting until ' + what);
}

// Disconnects and waits for the adapter to end, as the protocol has it
// on standard input and output.
async function disconnect(dc, args) {
  const adapter = dc._adapterProcess;
  const ended = new Promise((resolve) => adapter.once('exit', (code) => resolve(code)));
  await dc.disconnectRequest(args);
  assert.strictEqual(await ended, 0);
  dc._adapterProcess = null;
}

function adapterPid(dc) {
  return dc._adapterProcess.pid;  // the client's own handle of the adapter it started
}

// A scenario file for the simulated IDE, and an "IDE" program that starts
// it with that scenario, as the library launches an IDE (-j, -s only).
function scenarioIde(dir, lines, simArgs = []) {
  const file = path.join(dir, 'failures.scenario');
  fs.writeFileSync(file, lines.join('\n') + '\n');
  const ide = path.join(dir, 'ide-with-scenario.sh');
  fs.writeFileSync(ide, '#!/bin/sh\nexec "' + SIM + '" --scenario "' + file + '" ' + simArgs.join(' ') + ' "$@"\n', { mode: 0o755 });
  return ide;
}

module.exports = {
  TIMEOUT_MS, RAKO, SIM, COUNTER, COUNTER_MAIN, BROKEN, PROJECT_DIR, client, initialize, requestThen, launch, topFrame,
  startSim, alive, disconnect, childrenOf, waitUntil, adapterPid, scenarioIde, endAfterTest,
};
