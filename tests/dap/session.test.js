// vok --dap driven by the Debug Adapter Protocol's own test client against evmsim at
// 9600 baud: the sessions a user has in VS Code on examples/t.asm and blink.asm.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const cp = require('node:child_process');
const fs = require('node:fs');
const { Board, VOK } = require('./board.js');

// t.asm's lines (1-based, as the editor numbers them).
const COMMENT = 1;   // "; t.asm - demo program ..."
const EQUATE = 16;   // VALUE = 0x0080
const START = 21;    // START: rsp
const LOOP = 29;     // LOOP: bsr DOUBLE
const AFTER = 30;    // inc *COUNT, after the call
const DOUBLE = 39;   // DOUBLE: lda *RESULT+1

async function frame0(dc) {
  const trace = await dc.stackTraceRequest({ threadId: 1 });
  return trace.body.stackFrames;
}

async function registers(dc) {
  const scopes = await dc.scopesRequest({ frameId: 1 });
  const scope = scopes.body.scopes.find((s) => s.name === 'Registers');
  const vars = await dc.variablesRequest({ variablesReference: scope.variablesReference });
  const named = Object.fromEntries(vars.body.variables.map((v) => [v.name, v]));
  const flags = await dc.variablesRequest({ variablesReference: named.CC.variablesReference });
  named.flags = Object.fromEntries(flags.body.variables.map((v) => [v.name, v.value]));
  return named;
}

// Starts t.mot stopped at its entry, with breakpoints on lines of t.asm set first.
async function launchStopped(board, dc, lines = []) {
  await dc.initializeRequest({ adapterID: 'vok', linesStartAt1: true, columnsStartAt1: true });
  const stopped = dc.waitForEvent('stopped');
  const launched = dc.launchRequest(board.launchArgs('t.mot', { stopOnEntry: true }));
  await dc.waitForEvent('initialized');
  const set = await dc.setBreakpointsRequest({
    source: { path: board.file('t.asm') },
    breakpoints: lines.map((line) => ({ line })),
  });
  await dc.configurationDoneRequest();
  await launched;
  const event = await stopped;
  assert.equal(event.body.reason, 'entry');
  return set.body.breakpoints;
}

// Runs a request that moves the program and waits for the stop that follows it.
async function moveAndStop(dc, request) {
  const stopped = dc.waitForEvent('stopped');
  await request();
  return (await stopped).body;
}

function withBoard(name, body, options) {
  test(name, async () => {
    const board = new Board();
    try {
      const dc = await board.start(options);
      await body(board, dc);
    } finally {
      await board.stop();
    }
  });
}

withBoard('launch stops on entry at START, breakpoints by line verified or not', async (board, dc) => {
  const set = await launchStopped(board, dc, [LOOP, COMMENT, EQUATE]);
  assert.equal(set[0].verified, true);
  assert.equal(set[0].line, LOOP);
  assert.equal(set[1].verified, false);
  assert.match(set[1].message, /no code at line 1\b/);
  assert.equal(set[2].verified, false);
  const frames = await frame0(dc);
  assert.equal(frames[0].line, START);
  assert.equal(frames[0].source.path, board.file('t.asm'));
  assert.equal(frames[0].instructionPointerReference, '0x0100');
});

withBoard('a breakpoint reached: the frame on its line, A, X and CC as the program left them', async (board, dc) => {
  await launchStopped(board, dc, [LOOP]);
  const stop = await moveAndStop(dc, () => dc.continueRequest({ threadId: 1 }));
  assert.equal(stop.reason, 'breakpoint');
  const frames = await frame0(dc);
  assert.equal(frames[0].line, LOOP);
  assert.equal(frames[0].name, 'loop');
  const regs = await registers(dc);
  // The copy ends with lda ONEHALF-1,x at x=1 ($3F), decx to 0, clr *COUNT (Z set).
  assert.equal(regs.A.value, '$3F (63)');
  assert.equal(regs.X.value, '$00 (0)');
  assert.equal(regs.PC.value, '$010F (271)');
  assert.equal(regs.flags.Z, '1');
  assert.equal(regs.flags.N, '0');
  assert.equal(regs.flags.I, '1');
});

withBoard('next passes over the BSR, stepIn enters DOUBLE, stepOut comes back', async (board, dc) => {
  await launchStopped(board, dc, [LOOP]);
  await moveAndStop(dc, () => dc.continueRequest({ threadId: 1 }));
  let stop = await moveAndStop(dc, () => dc.nextRequest({ threadId: 1 }));
  assert.equal(stop.reason, 'step');
  assert.equal((await frame0(dc))[0].line, AFTER);
  // Around the loop once more to the call, then into it.
  stop = await moveAndStop(dc, () => dc.continueRequest({ threadId: 1 }));
  assert.equal(stop.reason, 'breakpoint');
  stop = await moveAndStop(dc, () => dc.stepInRequest({ threadId: 1 }));
  assert.equal(stop.reason, 'step');
  const inside = await frame0(dc);
  assert.equal(inside[0].line, DOUBLE);
  assert.equal(inside[0].name, 'double');
  // The caller, found from the return address on the stack.
  assert.equal(inside.length, 2);
  assert.equal(inside[1].instructionPointerReference, '0x0111');
  assert.equal(inside[1].line, AFTER);
  stop = await moveAndStop(dc, () => dc.stepOutRequest({ threadId: 1 }));
  assert.equal(stop.reason, 'step');
  const back = await frame0(dc);
  assert.equal(back[0].instructionPointerReference, '0x0111');
  assert.equal(back[0].line, AFTER);
  assert.equal(back.length, 1);
});

withBoard('continue to a breakpoint in the loop three times, then the SWI', async (board, dc) => {
  await launchStopped(board, dc, [AFTER]);
  for (const count of [0, 1, 2]) {
    const stop = await moveAndStop(dc, () => dc.continueRequest({ threadId: 1 }));
    assert.equal(stop.reason, 'breakpoint');
    assert.equal((await frame0(dc))[0].line, AFTER);
    const value = await dc.evaluateRequest({ expression: '[count]', context: 'watch' });
    assert.equal(value.body.result, `$0${count} (${count})`);
  }
  const stop = await moveAndStop(dc, () => dc.continueRequest({ threadId: 1 }));
  assert.match(stop.description, /SWI/);
});

withBoard('a condition and a hit count are judged on the PC', async (board, dc) => {
  await launchStopped(board, dc, []);
  await dc.setBreakpointsRequest({
    source: { path: board.file('t.asm') },
    breakpoints: [{ line: AFTER, condition: '[count] == 1' }, { line: LOOP, hitCondition: '3' }],
  });
  let stop = await moveAndStop(dc, () => dc.continueRequest({ threadId: 1 }));
  assert.equal((await frame0(dc))[0].line, AFTER);
  let value = await dc.evaluateRequest({ expression: '[count]', context: 'watch' });
  assert.equal(value.body.result, '$01 (1)');
  stop = await moveAndStop(dc, () => dc.continueRequest({ threadId: 1 }));
  assert.equal(stop.reason, 'breakpoint');
  assert.equal((await frame0(dc))[0].line, LOOP);
  value = await dc.evaluateRequest({ expression: '[count]', context: 'watch' });
  assert.equal(value.body.result, '$02 (2)');
});

withBoard('function and instruction breakpoints; the sixth address finds the board full', async (board, dc) => {
  await launchStopped(board, dc, []);
  const functions = await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'double' }, { name: 'nosuch' }] });
  assert.equal(functions.body.breakpoints[0].verified, true);
  assert.equal(functions.body.breakpoints[1].verified, false);
  const addresses = ['0x0103', '0x0106', '0x0108', '0x010A', '0x010B'];
  const instructions = await dc.customRequest('setInstructionBreakpoints', {
    breakpoints: addresses.map((instructionReference) => ({ instructionReference })),
  });
  const verified = instructions.body.breakpoints.map((b) => b.verified);
  assert.deepEqual(verified, [true, true, true, true, false]);
  assert.match(instructions.body.breakpoints[4].message, /at most/);
  // Stepping over the call with every breakpoint in use traces over it instead.
  await dc.customRequest('setInstructionBreakpoints', { breakpoints: [] });
  await dc.setFunctionBreakpointsRequest({ breakpoints: [] });
  await dc.setBreakpointsRequest({ source: { path: board.file('t.asm') }, breakpoints: [{ line: LOOP }] });
  await moveAndStop(dc, () => dc.continueRequest({ threadId: 1 }));
  await dc.customRequest('setInstructionBreakpoints', {
    breakpoints: ['0x0100', '0x0101', '0x0103', '0x0106'].map((instructionReference) => ({ instructionReference })),
  });
  const said = dc.waitForEvent('output').then(function wanted(e) {
    return /all in use/.test(e.body.output) ? e : dc.waitForEvent('output').then(wanted);
  });
  await moveAndStop(dc, () => dc.nextRequest({ threadId: 1 }));
  await said;
  assert.equal((await frame0(dc))[0].line, AFTER);
});

withBoard('a symbol\'s bytes read and written; md result in the debug console', async (board, dc) => {
  await launchStopped(board, dc, [AFTER]);
  await moveAndStop(dc, () => dc.continueRequest({ threadId: 1 }));
  const scopes = await dc.scopesRequest({ frameId: 1 });
  const symbols = scopes.body.scopes.find((s) => s.name === 'Symbols');
  let vars = await dc.variablesRequest({ variablesReference: symbols.variablesReference });
  let result = vars.body.variables.find((v) => v.name === 'result');
  // 1.5 doubled once: $40400000.
  assert.equal(result.value, '40 40 00 00 (64 64 0 0)');
  assert.equal(result.memoryReference, '0x0084');
  const set = await dc.setVariableRequest({ variablesReference: symbols.variablesReference, name: 'result', value: '41 20 00 00' });
  assert.equal(set.body.value, '41 20 00 00 (65 32 0 0)');
  const memory = await dc.customRequest('readMemory', { memoryReference: '0x0084', count: 4 });
  assert.deepEqual([...Buffer.from(memory.body.data, 'base64')], [0x41, 0x20, 0, 0]);
  await dc.customRequest('writeMemory', { memoryReference: '0x0080', data: Buffer.from([1, 2, 3, 4]).toString('base64') });
  vars = await dc.variablesRequest({ variablesReference: symbols.variablesReference });
  assert.equal(vars.body.variables.find((v) => v.name === 'value').value, '01 02 03 04 (1 2 3 4)');
  const md = await dc.evaluateRequest({ expression: 'md result', context: 'repl' });
  assert.match(md.body.result, /0084( <result>)? 41 20 00 00/);
  const fdat = await dc.evaluateRequest({ expression: 'fdat result', context: 'repl' });
  assert.match(fdat.body.result, /10\.0/);
  const refused = await dc.evaluateRequest({ expression: 'mm 80', context: 'repl' }).catch((e) => e);
  assert.match(refused.message, /writeMemory|Memory view/);
  // A register set through the monitor.
  const regs = await dc.scopesRequest({ frameId: 1 });
  const reference = regs.body.scopes.find((s) => s.name === 'Registers').variablesReference;
  const a = await dc.setVariableRequest({ variablesReference: reference, name: 'A', value: '$5A' });
  assert.equal(a.body.value, '$5A (90)');
  assert.equal((await registers(dc)).A.value, '$5A (90)');
});

withBoard('disassemble from the listing', async (board, dc) => {
  await launchStopped(board, dc, []);
  const code = await dc.customRequest('disassemble', { memoryReference: '0x010F', instructionOffset: -1, instructionCount: 3 });
  const lines = code.body.instructions.map((i) => [i.address, i.instruction, i.instructionBytes]);
  assert.deepEqual(lines, [['0x010D', 'clr *COUNT', '3F 88'], ['0x010F', 'bsr DOUBLE', 'AD 0B'], ['0x0111', 'inc *COUNT', '3C 88']]);
});

// Bytes planted where no listing reaches, then shown decoded from the board's memory.
withBoard('disassemble decodes what no listing covers, from the board\'s bytes', async (board, dc) => {
  await launchStopped(board, dc, []);
  const code = [0xA6, 0x05, 0xB7, 0x80, 0x16, 0x80, 0x06, 0x80, 0x1D, 0x31, 0xF6, 0xD6, 0x04, 0x00, 0x26, 0xF0];
  await dc.customRequest('writeMemory', { memoryReference: '0x0200', data: Buffer.from(code).toString('base64') });
  const answer = await dc.customRequest('disassemble', { memoryReference: '0x0200', instructionCount: 8 });
  const lines = answer.body.instructions.map((i) => [i.address, i.instruction, i.instructionBytes, i.presentationHint]);
  assert.deepEqual(lines, [
    ['0x0200', 'LDA #$05', 'A6 05', undefined],
    ['0x0202', 'STA $80', 'B7 80', undefined],
    ['0x0204', 'BSET 3,$80', '16 80', undefined],
    ['0x0206', 'BRSET 3,$80,$0226', '06 80 1D', undefined],
    ['0x0209', 'FCB $31', '31', 'invalid'],
    ['0x020A', 'LDA ,X', 'F6', undefined],
    ['0x020B', 'LDA $0400,X', 'D6 04 00', undefined],
    ['0x020E', 'BNE $0200', '26 F0', undefined],
  ]);
  // Starting inside the listing still takes its text.
  const listed = await dc.customRequest('disassemble', { memoryReference: '0x0100', instructionCount: 1 });
  assert.equal(listed.body.instructions[0].instruction, 'rsp');
});

withBoard('stepping by instruction moves one instruction each time, a taken branch too', async (board, dc) => {
  await launchStopped(board, dc, []);
  // START: rsp, ldx #4, then the copy loop: lda, sta, sta, decx, bne COPY.
  const expected = [['0x0101', 22], ['0x0103', 23], ['0x0106', 24], ['0x0108', 25], ['0x010A', 26],
                    ['0x010B', 27], ['0x0103', 23]];
  for (const [i, [pc, line]] of expected.entries()) {
    const step = i % 2 ? () => dc.stepInRequest({ threadId: 1, granularity: 'instruction' })
                       : () => dc.nextRequest({ threadId: 1, granularity: 'instruction' });
    const stop = await moveAndStop(dc, step);
    assert.equal(stop.reason, 'step');
    const frames = await frame0(dc);
    assert.equal(frames[0].instructionPointerReference, pc);
    assert.equal(frames[0].line, line);
  }
  assert.equal((await registers(dc)).X.value, '$03 (3)');
});

withBoard('an illegal opcode stops the run and a step with reason exception', async (board, dc) => {
  await launchStopped(board, dc, []);
  await dc.customRequest('writeMemory', { memoryReference: '0x0200', data: Buffer.from([0x9D, 0x31]).toString('base64') });
  const scopes = await dc.scopesRequest({ frameId: 1 });
  const reference = scopes.body.scopes.find((s) => s.name === 'Registers').variablesReference;
  await dc.setVariableRequest({ variablesReference: reference, name: 'PC', value: '$0200' });
  let stop = await moveAndStop(dc, () => dc.continueRequest({ threadId: 1 }));
  assert.equal(stop.reason, 'exception');
  assert.match(stop.description + ' ' + (stop.text || ''), /ILLEGAL OPCODE 31/);
  assert.equal((await frame0(dc))[0].instructionPointerReference, '0x0201');
  // A step onto it from the NOP before.
  await dc.setVariableRequest({ variablesReference: reference, name: 'PC', value: '$0200' });
  stop = await moveAndStop(dc, () => dc.nextRequest({ threadId: 1, granularity: 'instruction' }));
  assert.equal(stop.reason, 'step');
  stop = await moveAndStop(dc, () => dc.nextRequest({ threadId: 1, granularity: 'instruction' }));
  assert.equal(stop.reason, 'exception');
  assert.equal((await frame0(dc))[0].instructionPointerReference, '0x0201');
});

// What the board holds once the adapter has let the line go: its prompt answers a
// second client at once, and no breakpoint is set.
function boardHasNoBreakpoints(board) {
  fs.writeFileSync(board.file('after.vok'), '!native br\\r\n!expect /^BR\\s*$/\n');
  const run = cp.spawnSync(VOK, ['--batch', 'after.vok', board.link], { cwd: board.folder, encoding: 'utf8', timeout: 20000 });
  assert.equal(run.status, 0, run.stdout + run.stderr);
}

withBoard('terminate stops the running program and removes the session\'s breakpoints', async (board, dc) => {
  await dc.initializeRequest({ adapterID: 'vok' });
  const launched = dc.launchRequest(board.launchArgs('blink.mot'));
  await dc.waitForEvent('initialized');
  await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'timer' }, { name: 'addocr' }] });
  await dc.configurationDoneRequest();
  await launched;
  await dc.waitForEvent('stopped');
  await dc.continueRequest({ threadId: 1 });
  const terminated = dc.waitForEvent('terminated');
  await dc.terminateRequest({});
  await terminated;
  await dc.disconnectRequest({});
  boardHasNoBreakpoints(board);
});

// The board goes away (evmsim killed): the session ends with a message, whether the
// program runs or stands.
for (const running of [true, false]) {
  withBoard(`a link lost while the program ${running ? 'runs' : 'stands'} ends the session with a message`, async (board, dc) => {
    await dc.initializeRequest({ adapterID: 'vok' });
    const launched = dc.launchRequest(board.launchArgs('blink.mot', { stopOnEntry: !running }));
    await dc.waitForEvent('initialized');
    const moved = dc.waitForEvent(running ? 'continued' : 'stopped');
    await dc.configurationDoneRequest();
    await launched;
    await moved;
    const said = [];
    dc.on('output', (event) => said.push(event.body));
    const exited = dc.waitForEvent('exited');
    const terminated = dc.waitForEvent('terminated');
    const gone = new Promise((resolve) => board.evmsim.once('exit', resolve));
    board.evmsim.kill('SIGKILL');
    await gone;
    if (!running) {
      // The next request that needs the board finds it gone.
      await dc.nextRequest({ threadId: 1 }).catch(() => {});
    }
    assert.equal((await exited).body.exitCode, 1);
    await terminated;
    // The message comes before the end, in order.
    assert.ok(said.some((o) => o.category === 'stderr' && /the session ends/.test(o.output)), JSON.stringify(said));
    // Later requests are answered, as errors.
    await assert.rejects(dc.continueRequest({ threadId: 1 }), /lost/);
  });
}

withBoard('pause stops the running blinker; disconnect leaves the board at its prompt without breakpoints', async (board, dc) => {
  await dc.initializeRequest({ adapterID: 'vok' });
  const launched = dc.launchRequest(board.launchArgs('blink.mot'));
  await dc.waitForEvent('initialized');
  await dc.setBreakpointsRequest({ source: { path: board.file('blink.asm') }, breakpoints: [{ line: 1 }] });
  await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'addocr' }] });
  const continued = dc.waitForEvent('continued');
  await dc.configurationDoneRequest();
  await launched;
  await continued;
  // The start-up's call to ADDOCR stops first; then it runs free without it.
  let stop = await dc.waitForEvent('stopped');
  assert.equal(stop.body.reason, 'breakpoint');
  await dc.setFunctionBreakpointsRequest({ breakpoints: [] });
  await dc.continueRequest({ threadId: 1 });
  stop = await moveAndStop(dc, () => dc.pauseRequest({ threadId: 1 }));
  assert.equal(stop.reason, 'pause');
  const frames = await frame0(dc);
  assert.ok(frames[0].source, 'the blinker stops in its own code');
  await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'timer' }] });
  await dc.continueRequest({ threadId: 1 });
  await dc.disconnectRequest({});
  // Another client on the line: the board answers at once and holds no breakpoints.
  fs.writeFileSync(board.file('after.vok'), '!native br\\r\n!expect /^BR\\s*$/\n');
  const run = cp.spawnSync(VOK, ['--batch', 'after.vok', board.link], { cwd: board.folder, encoding: 'utf8', timeout: 20000 });
  assert.equal(run.status, 0, run.stdout + run.stderr);
});
