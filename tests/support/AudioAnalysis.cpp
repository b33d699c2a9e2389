#include "support/AudioAnalysis.h"

#include <cmath>
#include <complex>

namespace analysis
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

void Fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = -2.0 * kPi / static_cast<double>(length);
        const std::complex<double> unit(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length)
        {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < length / 2; ++k)
            {
                const std::complex<double> u = a[start + k];
                const std::complex<double> v = a[start + k + length / 2] * w;
                a[start + k] = u + v;
                a[start + k + length / 2] = u - v;
                w *= unit;
            }
        }
    }
}
} // namespace

double Rms(const float* samples, std::size_t count)
{
    if (count == 0)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(count));
}

double PowerToDb(double power)
{
    return 10.0 * std::log10(power > 1e-300 ? power : 1e-300);
}

double AmplitudeToDb(double amplitude)
{
    return PowerToDb(amplitude * amplitude);
}

std::vector<double> WelchPowerSpectrum(const float* samples, std::size_t count, int fftSize)
{
    const std::size_t size = static_cast<std::size_t>(fftSize);
    std::vector<double> power;
    if (count < size)
        return power;
    power.assign(size / 2 + 1, 0.0);
    std::vector<double> window(size);
    for (std::size_t i = 0; i < size; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(size));
    std::vector<std::complex<double>> buffer(size);
    int segments = 0;
    for (std::size_t start = 0; start + size <= count; start += size / 2)
    {
        for (std::size_t i = 0; i < size; ++i)
            buffer[i] = {samples[start + i] * window[i], 0.0};
        Fft(buffer);
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] += std::norm(buffer[k]);
        ++segments;
    }
    for (double& p : power)
        p /= segments;
    return power;
}

double BinFrequency(int bin, int fftSize, double sampleRate)
{
    return bin * sampleRate / fftSize;
}

std::vector<double> ResponseDb(const std::vector<float>& input, const std::vector<float>& output, int fftSize)
{
    const std::vector<double> in = WelchPowerSpectrum(input.data(), input.size(), fftSize);
    const std::vector<double> out = WelchPowerSpectrum(output.data(), output.size(), fftSize);
    std::vector<double> response(in.size());
    for (std::size_t k = 0; k < in.size() && k < out.size(); ++k)
        response[k] = PowerToDb(out[k]) - PowerToDb(in[k]);
    return response;
}

double MeanDb(const std::vector<double>& responseDb, double lowHz, double highHz, int fftSize,
              double sampleRate)
{
    double sum = 0.0;
    int count = 0;
    for (std::size_t k = 1; k < responseDb.size(); ++k)
    {
        const double f = BinFrequency(static_cast<int>(k), fftSize, sampleRate);
        if (f >= lowHz && f <= highHz)
        {
            sum += responseDb[k];
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

double ResponseAt(const std::vector<double>& responseDb, double freqHz, int fftSize, double sampleRate)
{
    const double position = freqHz * fftSize / sampleRate;
    const std::size_t k = static_cast<std::size_t>(position);
    if (k + 1 >= responseDb.size())
        return responseDb.empty() ? 0.0 : responseDb.back();
    const double t = position - static_cast<double>(k);
    return responseDb[k] + (responseDb[k + 1] - responseDb[k]) * t;
}

double CrossingHz(const std::vector<double>& responseDb, double levelDb, double fromHz, int fftSize,
                  double sampleRate)
{
    std::size_t k = static_cast<std::size_t>(fromHz * fftSize / sampleRate);
    if (k < 1)
        k = 1;
    for (; k + 1 < responseDb.size(); ++k)
    {
        const double a = responseDb[k] - levelDb;
        const double b = responseDb[k + 1] - levelDb;
        if (a == 0.0)
            return BinFrequency(static_cast<int>(k), fftSize, sampleRate);
        if ((a < 0.0) != (b < 0.0))
        {
            const double t = a / (a - b);
            return (static_cast<double>(k) + t) * sampleRate / fftSize;
        }
    }
    return -1.0;
}
} // namespace analysis
