import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { http, HttpResponse } from 'msw';
import type { UserAccounts } from '../api/wire';
import { useAppStore } from '../store';
import { setupAppTest } from '../test/appTest';
import { apiUrl, server } from '../test/server';
import { ChessAccountsEditor, LinkAccountDialog, accountsSummary, useAccountLinkController, usernameListField } from '.';

setupAppTest();

const RECORD: UserAccounts = {
  email: 'a@b.c',
  has_password: true,
  has_google: false,
  show_onboarding_wizard: false,
  lichess_usernames: ['DrNykterstein'],
};

describe('usernameListField', () => {
  it.each([
    ['lichess', false, 'lichess_usernames'],
    ['lichess', true, 'subscribed_lichess_usernames'],
    ['chessdotcom', false, 'chessdotcom_usernames'],
    ['chessdotcom', true, 'subscribed_chessdotcom_usernames'],
    ['other', false, 'chessdotcom_usernames'],
  ] as const)('%s followed=%s', (platform, followed, field) => {
    expect(usernameListField(platform as never, followed)).toBe(field);
  });
});

describe('accountsSummary', () => {
  it.each([
    [null, 'Loading…'],
    [{ ...RECORD, lichess_usernames: [] }, 'No accounts linked'],
    [{ ...RECORD, lichess_usernames: undefined, subscribed_lichess_usernames: ['x'] }, 'No accounts linked'],
    [{ ...RECORD, lichess_usernames: undefined, chessdotcom_usernames: ['hikaru'] }, 'hikaru'],
    [{ ...RECORD, lichess_usernames: ['a', 'b'], chessdotcom_usernames: ['c'] }, 'a +2 more'],
  ])('%o', (record, text) => expect(accountsSummary(record)).toBe(text));
});

/** The service: validation, profile updates and syncs, recorded in order. */
function serveAccounts({ canonical = (name: string) => name, validateError }: { canonical?(name: string): string; validateError?: Response } = {}) {
  const calls: string[] = [];
  server.use(
    http.post(apiUrl('/auth/platform/validate'), async ({ request }) => {
      const body = (await request.json()) as { platform: string; username: string };
      calls.push(`validate ${body.platform} ${body.username}`);
      return validateError ? validateError.clone() : HttpResponse.json({ platform: body.platform, username: canonical(body.username) });
    }),
    http.put(apiUrl('/auth/me'), async ({ request }) => {
      const body = await request.json();
      calls.push(`put ${JSON.stringify(body)}`);
      return HttpResponse.json({ ...useAppStore.getState().userAccounts, ...(body as object) });
    }),
    http.post(apiUrl('/games/sync'), async ({ request }) => {
      const body = (await request.json()) as { platform: string; username: string; limit: number };
      calls.push(`sync ${body.platform} ${body.username} ${body.limit}`);
      return HttpResponse.json({ synced: 0 });
    }),
    http.get(apiUrl('/games'), () => {
      calls.push('list');
      return HttpResponse.json([]);
    }),
  );
  return calls;
}

function Editor({ onRecordUpdated }: { onRecordUpdated?: (record: UserAccounts) => void }) {
  const record = useAppStore((state) => state.userAccounts);
  const controller = useAccountLinkController({ record, onRecordUpdated });
  return <ChessAccountsEditor record={record} controller={controller} />;
}

const section = (name: string) => within(screen.getByRole('region', { name }));

beforeEach(() => useAppStore.setState({ token: 't', userAccounts: RECORD }));

describe('LinkAccountDialog', () => {
  it('stores the validated name, reports the record, empties the input, stays open and syncs the account', async () => {
    const calls = serveAccounts({ canonical: () => 'Hikaru' });
    const onLinked = vi.fn();
    render(<LinkAccountDialog open onClose={() => undefined} onLinked={onLinked} />);
    expect(screen.getByText('Connect your Lichess or Chess.com account to sync your games automatically.')).toBeInTheDocument();
    const input = screen.getByPlaceholderText('chess.com username');
    await userEvent.type(input, '  hikaru  {Enter}');
    await waitFor(() => expect(onLinked).toHaveBeenCalled());
    expect(onLinked.mock.calls[0][0]).toMatchObject({ chessdotcom_usernames: ['Hikaru'] });
    expect(useAppStore.getState().userAccounts).toMatchObject({ chessdotcom_usernames: ['Hikaru'], lichess_usernames: ['DrNykterstein'] });
    expect(input).toHaveValue('');
    expect(screen.getByRole('dialog', { name: 'Link a chess account' })).toBeInTheDocument();
    await waitFor(() => expect(calls).toContain('list'));
    expect(calls).toEqual(['validate chessdotcom hikaru', 'put {"chessdotcom_usernames":["Hikaru"]}', 'sync chessdotcom Hikaru 200', 'list']);
  });

  it('says "Already linked" for a name differing only in letter case, after validating, without an update', async () => {
    const calls = serveAccounts();
    render(<LinkAccountDialog open onClose={() => undefined} onLinked={() => undefined} />);
    await userEvent.type(screen.getByPlaceholderText('lichess username'), 'drnykterstein');
    await userEvent.click(section('Lichess').getByRole('button', { name: 'Link' }));
    expect(await section('Lichess').findByText('Already linked')).toBeInTheDocument();
    expect(calls).toEqual(['validate lichess drnykterstein']);
    expect(screen.getByPlaceholderText('lichess username')).toHaveValue('drnykterstein');
  });

  it.each([
    ['a name with spaces', 'magnus carlsen', HttpResponse.json({ detail: '"magnus carlsen" is not a valid Lichess username' }, { status: 400 }), '"magnus carlsen" is not a valid Lichess username'],
    ['a name of 200 characters', 'x'.repeat(200), HttpResponse.json({ detail: [{ loc: ['body', 'username'], msg: 'username is too long', type: 'value_error' }] }, { status: 422 }), 'username is too long'],
    ['a site that is down', 'someone', HttpResponse.json({ detail: 'Could not reach lichess.org' }, { status: 502 }), 'Could not reach lichess.org'],
  ])('shows the refusal of %s and keeps the text', async (_, name, answer, message) => {
    const calls = serveAccounts({ validateError: answer });
    render(<LinkAccountDialog open onClose={() => undefined} onLinked={() => undefined} />);
    const input = screen.getByPlaceholderText('lichess username');
    await userEvent.click(input);
    await userEvent.paste(name);
    await userEvent.click(section('Lichess').getByRole('button', { name: 'Link' }));
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(input).toHaveValue(name);
    expect(calls).toHaveLength(1);
    expect(useAppStore.getState().userAccounts).toEqual(RECORD);
  });

  it('opens afresh: what was typed and the error of the last visit are gone', async () => {
    serveAccounts({ validateError: HttpResponse.json({ detail: '"bad name!" is not a valid Lichess username' }, { status: 400 }) });
    const { rerender } = render(<LinkAccountDialog open onClose={() => undefined} onLinked={() => undefined} />);
    await userEvent.type(screen.getByPlaceholderText('lichess username'), 'bad name!{Enter}');
    expect(await screen.findByText('"bad name!" is not a valid Lichess username')).toBeInTheDocument();
    rerender(<LinkAccountDialog open={false} onClose={() => undefined} onLinked={() => undefined} />);
    rerender(<LinkAccountDialog open onClose={() => undefined} onLinked={() => undefined} />);
    expect(screen.getByPlaceholderText('lichess username')).toHaveValue('');
    expect(screen.queryByText('"bad name!" is not a valid Lichess username')).toBeNull();
  });

  it('disables Link for blank input, shows "Linking…" while busy, and falls back to "Failed", and closes on Done and outside clicks', async () => {
    let answer: () => void = () => undefined;
    server.use(
      http.post(apiUrl('/auth/platform/validate'), () => new Promise<Response>((resolve) => (answer = () => resolve(HttpResponse.json({ detail: '' }, { status: 400 })))) as never),
    );
    const onClose = vi.fn();
    render(<LinkAccountDialog open onClose={onClose} onLinked={() => undefined} />);
    expect(section('Lichess').getByRole('button', { name: 'Link' })).toBeDisabled();
    await userEvent.type(screen.getByPlaceholderText('lichess username'), '   ');
    expect(section('Lichess').getByRole('button', { name: 'Link' })).toBeDisabled();
    await userEvent.type(screen.getByPlaceholderText('lichess username'), 'abc');
    await userEvent.click(section('Lichess').getByRole('button', { name: 'Link' }));
    expect(section('Lichess').getByRole('button', { name: 'Linking…' })).toBeDisabled();
    expect(section('Chess.com').getByRole('button', { name: 'Link' })).toBeDisabled();
    await act(async () => answer());
    expect(await section('Lichess').findByText('Failed')).toBeInTheDocument();

    await userEvent.click(screen.getByRole('dialog'));
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.click(document.querySelector('.modal-overlay')!);
    await userEvent.click(screen.getByRole('button', { name: 'Done' }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe('ChessAccountsEditor', () => {
  it('unlinks exactly the name on the chip', async () => {
    const calls = serveAccounts();
    useAppStore.setState({ userAccounts: { ...RECORD, lichess_usernames: ['Magnus', 'magnus', 'other'] } });
    const onRecordUpdated = vi.fn();
    render(<Editor onRecordUpdated={onRecordUpdated} />);
    await userEvent.click(screen.getByRole('button', { name: 'Remove magnus' }));
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Remove magnus' })).toBeNull());
    expect(calls).toEqual(['put {"lichess_usernames":["Magnus","other"]}']);
    expect(screen.getByText('Magnus')).toBeInTheDocument();
    expect(onRecordUpdated).toHaveBeenCalledTimes(1);
  });

  it('a chip unlinked from the keyboard hands the focus to the next chip, the one before, then the input', async () => {
    serveAccounts();
    useAppStore.setState({ userAccounts: { ...RECORD, lichess_usernames: ['a', 'b', 'c'] } });
    render(<Editor />);
    const lichess = section('Lichess');
    for (const [removed, next] of [
      ['b', () => lichess.getByRole('button', { name: 'Remove c' })],
      ['c', () => lichess.getByRole('button', { name: 'Remove a' })],
      ['a', () => lichess.getByPlaceholderText('Username')],
    ] as const) {
      lichess.getByRole('button', { name: `Remove ${removed}` }).focus();
      await userEvent.keyboard('{Enter}');
      await waitFor(() => expect(lichess.queryByRole('button', { name: `Remove ${removed}` })).toBeNull());
      expect(document.activeElement).toBe(next());
    }
  });

  it('keeps the chip when unlinking fails', async () => {
    server.use(http.put(apiUrl('/auth/me'), () => HttpResponse.json({ detail: 'down' }, { status: 500 })));
    render(<Editor />);
    await userEvent.click(screen.getByRole('button', { name: 'Remove DrNykterstein' }));
    await act(async () => undefined);
    expect(screen.getByText('DrNykterstein')).toBeInTheDocument();
    expect(screen.queryByText('down')).toBeNull();
    expect(useAppStore.getState().userAccounts).toEqual(RECORD);
  });

  it('follows an account in its own list, even when the same name is an own account, and syncs it', async () => {
    const calls = serveAccounts();
    render(<Editor />);
    expect(screen.queryByText("Games from these accounts won't count as yours.")).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: '+ Follow other accounts' }));
    expect(screen.getByText("Games from these accounts won't count as yours.")).toBeInTheDocument();
    const followed = section('Lichess followed');
    // The button is gone: the focus is in the first followed input, ready for a name.
    expect(document.activeElement).toBe(followed.getByPlaceholderText('Username'));
    await userEvent.keyboard('DrNykterstein{Enter}');
    await waitFor(() => expect(calls).toContain('list'));
    expect(calls).toEqual([
      'validate lichess DrNykterstein',
      'put {"subscribed_lichess_usernames":["DrNykterstein"]}',
      'sync lichess DrNykterstein 200',
      'list',
    ]);
    expect(followed.getByText('DrNykterstein')).toBeInTheDocument();
    expect(followed.getByRole('button', { name: 'Add' })).toBeDisabled();
  });

  it('links once when Enter is pressed again while the site is still being asked', async () => {
    const calls = serveAccounts({ canonical: () => 'SlowPoke' });
    let release!: () => void;
    const answered = new Promise<void>((resolve) => (release = resolve));
    server.use(
      http.post(apiUrl('/auth/platform/validate'), async ({ request }) => {
        const body = (await request.json()) as { username: string };
        calls.push(`validate ${body.username}`);
        await answered;
        return HttpResponse.json({ platform: 'lichess', username: 'SlowPoke' });
      }),
    );
    render(<Editor />);
    const lichess = section('Lichess');
    await userEvent.type(lichess.getByPlaceholderText('Username'), 'slowpoke{Enter}');
    await userEvent.keyboard('{Enter}');
    release();
    await waitFor(() => expect(calls).toContain('list'));
    expect(calls.filter((call) => !call.startsWith('sync') && call !== 'list')).toEqual([
      'validate slowpoke',
      'put {"lichess_usernames":["DrNykterstein","SlowPoke"]}',
    ]);
    expect(lichess.queryByText('Already linked')).toBeNull();
  });

  it('opens with the followed section expanded when the record has followed names', () => {
    useAppStore.setState({ userAccounts: { ...RECORD, subscribed_chessdotcom_usernames: ['hikaru'] } });
    render(<Editor />);
    expect(screen.queryByRole('button', { name: '+ Follow other accounts' })).toBeNull();
    expect(section('Chess.com followed').getByText('hikaru')).toBeInTheDocument();
  });

  it('decides on the followed section when a record that was still loading arrives, and keeps it open', async () => {
    useAppStore.setState({ userAccounts: null });
    render(<Editor />);
    expect(screen.getByRole('button', { name: '+ Follow other accounts' })).toBeInTheDocument();
    act(() => useAppStore.setState({ userAccounts: { ...RECORD, subscribed_lichess_usernames: ['hikaru'] } }));
    expect(section('Lichess followed').getByText('hikaru')).toBeInTheDocument();
    act(() => useAppStore.setState({ userAccounts: RECORD }));
    expect(screen.queryByRole('button', { name: '+ Follow other accounts' })).toBeNull();
  });

  it('links nothing without a record', async () => {
    const calls = serveAccounts();
    useAppStore.setState({ userAccounts: null });
    render(<Editor />);
    await userEvent.type(section('Lichess').getByPlaceholderText('Username'), 'abc{Enter}');
    expect(calls).toEqual([]);
  });
});
