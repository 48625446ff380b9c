// Runs an engine pool in a separate process, prints its engine pids, then waits to be ended.
import { START_FEN } from '../../src/analysis/position.js';
import { EnginePool } from '../../src/engine/pool.js';

const pool = new EnginePool({ size: 2 });
await Promise.all([pool.search(START_FEN, { depth: 2 }), pool.search(START_FEN, { depth: 2 })]);
process.stdout.write(`${JSON.stringify(pool.pids())}\n`);
if (process.argv[2] === 'exit') process.exit(0);
setInterval(() => {}, 1000);
