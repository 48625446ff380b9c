import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['test/**/*.test.ts'],
    environment: 'node',
    // scrypt hashing makes sign-ups slow-ish on a shared 2-core machine
    testTimeout: 20_000,
    pool: 'forks',
    poolOptions: { forks: { maxForks: 2 } },
  },
});
