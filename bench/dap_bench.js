// vok --dap against evmsim at 9600: the time from continue to the stopped event at a
// breakpoint, and of a next over t.asm's BSR, beside the time the board itself takes to
// send the same answers at 9600 baud (10 bits a byte). Uses the test client of
// tests/dap (npm ci there):  node bench/dap_bench.js [ROUNDS]
'use strict';
const path = require('node:path');
const { Board } = require(path.resolve(__dirname, '../tests/dap/board.js'));

// VOK_BENCH_BRIEF (scripts/run-benchmarks --brief) makes it two rounds.
const ROUNDS = Number(process.argv[2] || (process.env.VOK_BENCH_BRIEF ? 2 : 10));
const BYTE_MS = 10 / 9600 * 1000;
// What the monitor sends for a stop at a breakpoint: the echo of "g" and its line end,
// "BREAKPOINT", the register line, the line end and the prompt.
const STOP_BYTES = 3 + 12 + 33 + 3;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  const board = new Board();
  const dc = await board.start();
  try {
    await dc.initializeRequest({ adapterID: 'vok' });
    const entry = dc.waitForEvent('stopped');
    const launched = dc.launchRequest(board.launchArgs('t.mot', { stopOnEntry: true }));
    await dc.waitForEvent('initialized');
    await dc.setBreakpointsRequest({ source: { path: board.file('t.asm') }, breakpoints: [{ line: 29 }] });
    await dc.configurationDoneRequest();
    await launched;
    await entry;
    const continues = [];
    const nexts = [];
    for (let i = 0; i < ROUNDS; ++i) {
      // The loop runs three times and ends in SWI: a fresh start each round.
      await dc.evaluateRequest({ expression: 'rd', context: 'repl' });
      let stopped = dc.waitForEvent('stopped');
      let start = process.hrtime.bigint();
      await dc.continueRequest({ threadId: 1 });
      let stop = await stopped;
      if (stop.body.reason !== 'breakpoint') break;
      continues.push(Number(process.hrtime.bigint() - start) / 1e6);
      stopped = dc.waitForEvent('stopped');
      start = process.hrtime.bigint();
      await dc.nextRequest({ threadId: 1 });
      await stopped;
      nexts.push(Number(process.hrtime.bigint() - start) / 1e6);
      if (i % 3 === 2) {
        stopped = dc.waitForEvent('stopped');
        await dc.continueRequest({ threadId: 1 });  // to the SWI
        await stopped;
        await dc.evaluateRequest({ expression: 'bf 88 88 0', context: 'repl' });
        await dc.setVariableRequest({ variablesReference: 1, name: 'PC', value: '$0100' });
      }
    }
    console.log(`continue to stopped at a breakpoint: median ${median(continues).toFixed(1)} ms ` +
                `over ${continues.length}; the board's own answer: ${STOP_BYTES} bytes, ` +
                `${(STOP_BYTES * BYTE_MS).toFixed(1)} ms at 9600`);
    console.log(`next over the BSR: median ${median(nexts).toFixed(1)} ms over ${nexts.length}`);
  } finally {
    await board.stop();
  }
}

main().catch((error) => { console.error(error); process.exit(1); });
