import { act, renderHook } from '@testing-library/react';
import { SUCCESS_MESSAGE_MS, useMessage } from './useMessage';

describe('message line', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('clears a success after 4 seconds, but not a message that replaced it', () => {
    const { result } = renderHook(() => useMessage());
    act(() => result.current.showSuccess('Password updated.'));
    act(() => vi.advanceTimersByTime(SUCCESS_MESSAGE_MS - 1));
    expect(result.current.message).toEqual({ success: true, text: 'Password updated.' });
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.message).toBeNull();

    act(() => result.current.showSuccess('Email updated. Use your new address to sign in.'));
    act(() => vi.advanceTimersByTime(2000));
    act(() => result.current.showError('Could not connect'));
    act(() => vi.advanceTimersByTime(10_000));
    expect(result.current.message).toEqual({ success: false, text: 'Could not connect' });
  });

  it('keeps a success shown without a clearing time', () => {
    const { result } = renderHook(() => useMessage());
    act(() => result.current.showSuccess('Google disconnected.', null));
    act(() => vi.advanceTimersByTime(60_000));
    expect(result.current.message?.text).toBe('Google disconnected.');
  });
});
