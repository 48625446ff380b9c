// Starts the local coaching service: `tsx src/main.ts [--port N] [--db PATH] [--engines N] [--answer-pace-ms N]`.
import { closeAnalysis, configureAnalysis } from './analysis/services.js';
import { createApp } from './app.js';
import { openDatabase } from './db/database.js';
import { parseOptions, USAGE, wantsHelp } from './options.js';
import { createSiteClient, siteAddressesOf } from './sites/client.js';

if (wantsHelp(process.argv.slice(2))) {
  process.stdout.write(USAGE);
  process.exit(0);
}

let options;
try {
  options = parseOptions(process.argv.slice(2));
} catch (err) {
  process.stderr.write(`coaching service: ${(err as Error).message} (--help lists the options)\n`);
  process.exit(2);
}

const db = openDatabase(options.dbPath);
const sites = createSiteClient(siteAddressesOf(options));
const app = createApp({ db, options, sites });
configureAnalysis(app.context, { engine: { size: options.engines } }).pool.warmUp();
const port = await app.listen();
process.stderr.write(`coaching service listening on http://127.0.0.1:${port}/api/v1 (data: ${options.dbPath})\n`);

const stop = () => {
  closeAnalysis(app.context);
  app.close().then(() => {
    db.close();
    process.exit(0);
  });
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
