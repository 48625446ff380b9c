// Runs an engine pool in a separate process, prints its engine pids, then waits to be ended.
import { EnginePool } from '../../src/engine/pool.js';

const pool = new EnginePool({ size: 2 });
const start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
await Promise.all([pool.search(start, { depth: 2 }), pool.search(start, { depth: 2 })]);
process.stdout.write(`${JSON.stringify(pool.pids())}\n`);
if (process.argv[2] === 'exit') process.exit(0);
setInterval(() => {}, 1000);
